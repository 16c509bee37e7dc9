// The teacher's commands as a teacher runs them, on real files in a data folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/TeacherCommands.h"
#include "support/DataFiles.h"
#include "support/TempDir.h"

namespace mesarion::testing {
namespace {

using ::testing::HasSubstr;

// Runs commands on a data folder of its own and keeps what they print. The CSV files lie in a
// second folder, apart from the databases.
class TeacherCommands : public ::testing::Test {
 protected:
  // Adds the data and assets folders after the words of the command and returns its exit status: 0
  // when done, 1 when the work was refused, 2 for a bad command line. The streams are emptied
  // first, so the messages belong to the latest run.
  int run(std::vector<std::string> args) {
    args.push_back("--data-dir");
    args.push_back(root.path().string());
    args.push_back("--assets");
    args.push_back(MESARION_BUILD_ASSETS);
    out.str("");
    err.str("");
    return app::runTeacherCommand(args, "mesarion", out, err);
  }
  std::filesystem::path mainDb() const { return root / "Mesarion.db"; }
  // Named profiles have their own folder under perfiles, while the main database lies directly in
  // the data folder.
  std::filesystem::path anaDb() const { return root / "perfiles/ana/Mesarion.db"; }

  TempDir root;
  TempDir files;
  std::ostringstream out;
  std::ostringstream err;
};

TEST_F(TeacherCommands, ABadFileIsRefusedWithEveryLineAndNothingChanges) {
  makeDatabase(anaDb(), Content::Shipped);
  files.write("q.csv", "actividad,nivel,pregunta,respuesta\n1,1,Uno,1\n1,2,,2\n1,3,Tres,12\n");
  EXPECT_EQ(run({"preguntas", "importar", (files / "q.csv").string()}), 1);
  EXPECT_THAT(err.str(), HasSubstr("q.csv:3: la pregunta está vacía"));
  EXPECT_THAT(err.str(), HasSubstr("q.csv:4: la respuesta"));
  EXPECT_EQ(queryInt(anaDb(), "SELECT count(*) FROM TablaActividades"), shippedLevels());
  EXPECT_FALSE(std::filesystem::exists(mainDb()));
}

TEST_F(TeacherCommands, AGoodFileReachesEveryProfileAndKeepsItsProgress) {
  makeDatabase(anaDb(), Content::Shipped, "UPDATE Niveles SET Estrellas = 3 WHERE Nivel = 1;");
  files.write("q.csv", "actividad,nivel,pregunta,respuesta\n1,1,\"Uno, dos\",1\n1,2,Dos,2\n");
  ASSERT_EQ(run({"preguntas", "importar", (files / "q.csv").string()}), 0) << err.str();
  EXPECT_THAT(out.str(), HasSubstr("2 preguntas en 2 perfiles"));
  for (const auto& db : {mainDb(), anaDb()}) {
    SCOPED_TRACE(db.string());
    EXPECT_EQ(queryInt(db, "SELECT count(*) FROM TablaActividades"), 2);
    EXPECT_EQ(queryInt(db, "SELECT count(*) FROM Niveles"), 2);
    EXPECT_EQ(queryInt(db, "SELECT Propia FROM Contenido"), 1);
  }
  EXPECT_EQ(queryInt(anaDb(), "SELECT Estrellas FROM Niveles WHERE Nivel = 1"), 3);

  ASSERT_EQ(run({"preguntas", "exportar", (files / "fuera.csv").string()}), 0) << err.str();
  EXPECT_EQ(readBytes(files / "fuera.csv"),
            "\xEF\xBB\xBF"
            "actividad,nivel,pregunta,respuesta,nombre_actividad,dibujo,pista\r\n1,1,\"Uno, dos\",1,Actividad 1,,\r\n"
            "1,2,Dos,2,Actividad 1,,\r\n");
}

TEST_F(TeacherCommands, AProfileThatCannotTakeTheQuestionsLeavesEveryProfileAsItWas) {
  makeDatabase(mainDb(), Content::Shipped);
  makeDatabase(anaDb(), Content::Shipped,
               "CREATE TRIGGER refuse BEFORE INSERT ON TablaActividades BEGIN SELECT RAISE(ABORT, 'no'); END;");
  files.write("q.csv", "actividad,nivel,pregunta,respuesta\n1,1,Uno,1\n");
  EXPECT_EQ(run({"preguntas", "importar", (files / "q.csv").string()}), 1);
  EXPECT_THAT(err.str(), HasSubstr("el perfil ana"));
  EXPECT_THAT(err.str(), HasSubstr("No se importó nada"));
  for (const auto& db : {mainDb(), anaDb()}) {
    SCOPED_TRACE(db.string());
    EXPECT_EQ(queryInt(db, "SELECT count(*) FROM TablaActividades"), shippedLevels());
    EXPECT_EQ(queryInt(db, "SELECT Propia FROM Contenido"), 0);
  }
}

// A school's worth of profiles under a limit of open files well below their
// number: the import holds one profile's file at a time.
TEST_F(TeacherCommands, AnImportReachesMoreProfilesThanFilesMayBeOpen) {
  constexpr int kProfiles = 120;
  constexpr rlim_t kOpenFiles = 48;
  makeDatabase(mainDb(), Content::Shipped);
  for (int i = 0; i < kProfiles; ++i) {
    std::filesystem::create_directories(root / "perfiles" / ("p" + std::to_string(i)));
    std::filesystem::copy_file(mainDb(), root / "perfiles" / ("p" + std::to_string(i)) / "Mesarion.db");
  }
  files.write("q.csv", "actividad,nivel,pregunta,respuesta\n1,1,Uno,1\n1,2,Dos,2\n");
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  rlimit low = before;
  low.rlim_cur = std::min(before.rlim_cur, kOpenFiles);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  const int status = run({"preguntas", "importar", (files / "q.csv").string()});
  setrlimit(RLIMIT_NOFILE, &before);
  ASSERT_EQ(status, 0) << err.str();
  EXPECT_THAT(out.str(), HasSubstr("2 preguntas en " + std::to_string(kProfiles + 1) + " perfiles"));
  for (int i = 0; i < kProfiles; i += 17) {
    EXPECT_EQ(queryInt(root / "perfiles" / ("p" + std::to_string(i)) / "Mesarion.db",
                       "SELECT count(*) FROM TablaActividades"),
              2);
  }
}

TEST_F(TeacherCommands, ProgressFilesAreWrittenForEveryProfile) {
  makeDatabase(anaDb(), Content::Shipped, "UPDATE Niveles SET Estrellas = 2, Record = 100 WHERE Nivel = 1;");
  ASSERT_EQ(run({"progreso", "--csv", (files / "p.csv").string(), "--respuestas", (files / "r.csv").string()}), 0)
      << err.str();
  EXPECT_THAT(readBytes(files / "p.csv"), HasSubstr("\r\nana,1,1,2,100,0,0,0,0\r\n"));
  EXPECT_EQ(readBytes(files / "r.csv"),
            "\xEF\xBB\xBF"
            "momento,perfil,actividad,nivel,pregunta,figura,resultado\r\n");
}

// Excel set to Spanish writes ";" and reads a file as columns only when it has them.
TEST_F(TeacherCommands, ASpanishSpreadsheetsFilesGoInAndComeOutWithSemicolons) {
  makeDatabase(anaDb(), Content::Shipped, "UPDATE Niveles SET Estrellas = 2, Record = 100 WHERE Nivel = 1;");
  files.write("q.csv",
              "\xEF\xBB\xBF"
              "actividad;nivel;pregunta;respuesta\r\n1;1;\"Uno, dos; tres\";3\r\n1;2;Dos;2\r\n");
  ASSERT_EQ(run({"preguntas", "importar", (files / "q.csv").string()}), 0) << err.str();
  EXPECT_EQ(queryText(anaDb(), "SELECT Pregunta FROM TablaActividades WHERE NivelActividad = 1"), "Uno, dos; tres");

  ASSERT_EQ(run({"preguntas", "exportar", (files / "out.csv").string(), "--separador", ";"}), 0) << err.str();
  EXPECT_EQ(readBytes(files / "out.csv"),
            "\xEF\xBB\xBF"
            "actividad;nivel;pregunta;respuesta;nombre_actividad;dibujo;pista\r\n"
            "1;1;\"Uno, dos; tres\";3;Actividad 1;;\r\n1;2;Dos;2;Actividad 1;;\r\n");
  ASSERT_EQ(run({"progreso", "--separador", ";", "--csv", (files / "p.csv").string()}), 0) << err.str();
  EXPECT_THAT(readBytes(files / "p.csv"), HasSubstr("\r\nana;1;1;2;100;0;0;0;0\r\n"));
  ASSERT_EQ(run({"progreso", "--csv", (files / "p.csv").string()}), 0) << err.str();
  EXPECT_THAT(readBytes(files / "p.csv"), HasSubstr("\r\nana,1,1,2,100,0,0,0,0\r\n"));
}

TEST_F(TeacherCommands, ASeparatorOtherThanACommaOrASemicolonIsRefused) {
  for (const char* separator : {"\t", "|", ";;", ""}) {
    EXPECT_EQ(run({"progreso", "--csv", (files / "p.csv").string(), "--separador", separator}), 2) << separator;
    EXPECT_THAT(err.str(), HasSubstr("se espera ',' o ';'")) << separator;
    EXPECT_EQ(run({"preguntas", "exportar", (files / "q.csv").string(), "--separador", separator}), 2) << separator;
  }
  EXPECT_FALSE(std::filesystem::exists(files / "p.csv"));
  EXPECT_FALSE(std::filesystem::exists(files / "q.csv"));
}

TEST_F(TeacherCommands, ACommandLineWithoutWhatItNeedsIsABadCommandLine) {
  EXPECT_EQ(run({"progreso"}), 2);
  EXPECT_THAT(err.str(), HasSubstr("--csv"));
  EXPECT_EQ(run({"preguntas", "importar"}), 2);
  EXPECT_THAT(err.str(), HasSubstr("mesarion: falta: ARCHIVO\n"));
  EXPECT_EQ(run({"preguntas"}), 2);
  EXPECT_THAT(err.str(), HasSubstr("mesarion: falta el subcomando\n"));
  // Said in Spanish, the words left over in the order given.
  EXPECT_EQ(run({"progreso", "uno", "dos"}), 2);
  EXPECT_THAT(err.str(), HasSubstr("mesarion: no se esperaba: uno dos\n"));
  EXPECT_FALSE(app::isTeacherCommand({"--headless"}));
  EXPECT_TRUE(app::isTeacherCommand({"progreso", "--csv", "x"}));
}

// What waits is counted in the children's files themselves, whatever the last pass wrote.
TEST_F(TeacherCommands, TheSchoolStatusCountsWhatWaitsInEveryProfile) {
  EXPECT_EQ(run({"escuela", "estado"}), 0);
  EXPECT_THAT(out.str(), HasSubstr("sin sincronizar todavía; 0 registros por enviar"));
  makeDatabase(
      anaDb(), Content::Shipped,
      "INSERT INTO EscuelaAlumno (id, Alumno) VALUES (1, 3);"
      "INSERT INTO Respuestas (Momento, Perfil, Actividad, Nivel, Pregunta, Figura, Correcta)"
      " VALUES ('2027-01-04T09:00:00Z', 'ana', 1, 1, 'x', 2, 1), ('2027-01-04T09:01:00Z', 'ana', 1, 1, 'x', 3, 0)");
  writeBytes(root / "perfiles/ana/settings.db", "");
  writeBytes(root / "escuela-estado.json", R"({"ultima":"2027-01-04T08:00:00Z","pendientes":0,"problema":""})");
  EXPECT_EQ(run({"escuela", "estado"}), 0);
  EXPECT_THAT(out.str(), HasSubstr("última sincronización"));
  EXPECT_THAT(out.str(), HasSubstr("(2027-01-04T08:00:00Z); 2 registros por enviar"));
  EXPECT_TRUE(app::isTeacherCommand({"escuela", "estado"}));
}

}  // namespace
}  // namespace mesarion::testing
