// The administrator's commands as the program runs them: a table's key shown
// once and kept only as a hash, teachers and their passwords, the class lists,
// and the progress of every table in one spreadsheet.
#include <gtest/gtest.h>

#include "school/Keys.h"
#include "school/SchoolFixture.h"

namespace mesarion::testing {
namespace {

using CommandsTest = SchoolTest;

TEST_F(CommandsTest, ATableKeyIsPrintedOnceAndOnlyItsHashKept) {
  const CommandRun run = runSchoolCommand({"mesa", "aula 2", "--db", uri_});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto lines = linesOf(run.out);
  ASSERT_EQ(lines.size(), 1u) << run.out;
  const std::string key = lines[0];
  EXPECT_TRUE(key.starts_with("mesa-")) << key;
  EXPECT_EQ(key.size(), 5u + 64u);
  const school::pg::Result row = db_->exec("SELECT clave_hash FROM mesas WHERE nombre = 'aula 2'");
  ASSERT_EQ(row.rows(), 1);
  EXPECT_EQ(row.text(0, 0), school::keys::tableKeyHash(key));
  EXPECT_EQ(row.text(0, 0).find(key.substr(5)), std::string::npos);
  EXPECT_TRUE(school::sync::tableForKey(*db_, key));

  // A second enrolment would hide the first key: refused until revoked.
  const CommandRun twice = runSchoolCommand({"mesa", "aula 2", "--db", uri_});
  EXPECT_EQ(twice.status, 1);
  EXPECT_TRUE(twice.out.empty());
  EXPECT_NE(twice.err.find("--revocar"), std::string::npos) << twice.err;

  const CommandRun revoke = runSchoolCommand({"mesa", "aula 2", "--db", uri_, "--revocar"});
  EXPECT_EQ(revoke.status, 0) << revoke.err;
  EXPECT_TRUE(revoke.out.empty());
  EXPECT_FALSE(school::sync::tableForKey(*db_, key));
  EXPECT_EQ(runSchoolCommand({"mesa", "nadie", "--db", uri_, "--revocar"}).status, 1);
}

TEST_F(CommandsTest, TheFirstTeacherAdministersAndPasswordsAreArgon2id) {
  const CommandRun first =
      runSchoolCommand({"docente", "Marta", "--db", uri_, "--clase", "1A", "--clase", "2B"}, "una clave larga\n");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.out.find("administrador"), std::string::npos) << first.out;
  const CommandRun second = runSchoolCommand({"docente", "Pedro", "--db", uri_}, "otra clave larga\n");
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out.find("administrador"), std::string::npos) << second.out;
  const school::pg::Result rows = db_->exec("SELECT nombre, administrador, clave_hash FROM docentes ORDER BY id");
  ASSERT_EQ(rows.rows(), 2);
  EXPECT_TRUE(rows.boolean(0, 1));
  EXPECT_FALSE(rows.boolean(1, 1));
  EXPECT_TRUE(rows.text(0, 2).starts_with("$argon2id$")) << rows.text(0, 2);
  EXPECT_TRUE(school::keys::passwordMatches(rows.text(0, 2), "una clave larga"));
  EXPECT_FALSE(school::keys::passwordMatches(rows.text(0, 2), "una clave larg"));
  EXPECT_EQ(db_->exec("SELECT count(*) FROM docentes_clases").integer(0, 0), 2);

  // The same name again changes the password and stays the administrator.
  const CommandRun change = runSchoolCommand({"docente", "Marta", "--db", uri_}, "la clave nueva\n");
  ASSERT_EQ(change.status, 0) << change.err;
  EXPECT_NE(change.out.find("contraseña cambiada"), std::string::npos);
  const std::string hash = db_->exec("SELECT clave_hash FROM docentes WHERE nombre = 'Marta'").text(0, 0);
  EXPECT_TRUE(school::keys::passwordMatches(hash, "la clave nueva"));
  EXPECT_EQ(count("docentes"), 2);
  // A short password is refused and nothing changes.
  EXPECT_EQ(runSchoolCommand({"docente", "Marta", "--db", uri_}, "corta\n").status, 1);
  EXPECT_EQ(db_->exec("SELECT clave_hash FROM docentes WHERE nombre = 'Marta'").text(0, 0), hash);
}

TEST_F(CommandsTest, AClassListComesInWholeOrNotAtAll) {
  struct Case {
    const char* what;
    std::string text;
    int status;
    long long children;  // after the import; the fixture has two, the first case adds two
    const char* says;
  };
  const Case cases[] = {
      {"new children, one already there",
       "\xEF\xBB\xBF"
       "Clase,Nombre\r\n1A,Ana\r\n1A,Marta\r\n2B,Ana\r\n",
       0, 4, "2 alumnos nuevos"},
      {"a child twice in one class", "Clase,Nombre\n1A,Pablo\n2B,Sara\n1A,Pablo\n", 1, 4, "línea 4"},
      {"no header", "1A,Pablo\n", 1, 4, "Clase,Nombre"},
      {"three columns", "Clase,Nombre\n1A,Pablo,extra\n", 1, 4, "línea 2"},
      {"an empty name", "Clase,Nombre\n1A,\n", 1, 4, "vacío"},
      {"an unclosed quote", "Clase,Nombre\n1A,\"Pablo\n", 1, 4, "línea"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("lista.csv", c.text);
    const CommandRun run = runSchoolCommand({"alumnos", "importar", (dir / "lista.csv").string(), "--db", uri_});
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE((run.out + run.err).find(c.says), std::string::npos) << run.out << run.err;
    EXPECT_EQ(count("alumnos"), c.children);
  }
  // Exported in the same dialect, with a formula-looking name kept as text.
  school::admin::importChildren(*db_, "Clase,Nombre\n2B,=SUMA(A1)\n");
  const CommandRun out = runSchoolCommand({"alumnos", "exportar", "--db", uri_});
  ASSERT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(out.out,
            "\xEF\xBB\xBF"
            "Clase,Nombre\r\n1A,Ana\r\n1A,Luis\r\n1A,Marta\r\n2B,'=SUMA(A1)\r\n2B,Ana\r\n");
  // What is exported comes back in as the same children.
  TempDir dir;
  dir.write("vuelta.csv", out.out);
  const CommandRun back = runSchoolCommand({"alumnos", "importar", (dir / "vuelta.csv").string(), "--db", uri_});
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_NE(back.out.find("0 alumnos nuevos, 5 ya estaban"), std::string::npos) << back.out;
}

TEST_F(CommandsTest, ProgressJoinsEveryTableWithTheTableNamed) {
  startServer();
  const auto level = [](const std::string& mesa, int seq, std::int64_t child, int stars, int record) {
    return json{{"mesa", mesa},
                {"secuencia", seq},
                {"alumno", child},
                {"tipo", "nivel"},
                {"momento", "2027-01-04T09:00:00Z"},
                {"actividad", 1},
                {"nivel", 1},
                {"estrellas", stars},
                {"record", record},
                {"abierto", true}};
  };
  ASSERT_EQ(post(keyA_, batch(json::array({answer("mesa-a", 1, ana_), level("mesa-a", 2, ana_, 2, 90)})))->status, 200);
  ASSERT_EQ(post(keyB_, batch(json::array({answer("mesa-b", 1, ana_, false), level("mesa-b", 2, ana_, 3, 40),
                                           json{{"mesa", "mesa-b"},
                                                {"secuencia", 3},
                                                {"alumno", ana_},
                                                {"tipo", "medalla"},
                                                {"momento", "2027-01-04T09:00:00Z"},
                                                {"nombre", "rayo"}}})))
                ->status,
            200);
  TempDir dir;
  const CommandRun run = runSchoolCommand(
      {"progreso", "--csv", (dir / "p.csv").string(), "--respuestas", (dir / "r.csv").string(), "--db", uri_});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readText(dir / "p.csv"),
            "\xEF\xBB\xBF"
            "perfil,actividad,nivel,estrellas,record,intentos,aciertos,medallas,mesa\r\n"
            "Ana,1,1,3,90,2,1,1,mesa-b\r\n");
  EXPECT_EQ(readText(dir / "r.csv"),
            "\xEF\xBB\xBF"
            "momento,perfil,actividad,nivel,pregunta,figura,resultado,mesa\r\n"
            "2027-01-04T09:00:00Z,Ana,1,1,¿Cuántos patos?,3,correcta,mesa-a\r\n"
            "2027-01-04T09:00:00Z,Ana,1,1,¿Cuántos patos?,3,incorrecta,mesa-b\r\n");
  EXPECT_EQ(runSchoolCommand({"progreso", "--db", uri_}).status, 2);
}

}  // namespace
}  // namespace mesarion::testing
