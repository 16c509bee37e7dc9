#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "data/Schema.h"
#include "store/Sqlite.h"
#include "support/TempDir.h"
#include "support/DataFiles.h"

namespace mesarion::testing {
namespace {

namespace schema = data::schema;
using engine::sqlite::Connection;
using engine::sqlite::OpenMode;
using engine::sqlite::Statement;

// The database the build packages, made from the same two files.
class ShippedContent : public ::testing::Test {
 protected:
  // The file must be made before it is opened, since a read-only connection cannot create it.
  ShippedContent() {
    makeDatabase(dir / "Mesarion.db", Content::Shipped);
    db = Connection(dir / "Mesarion.db", OpenMode::ReadOnly);
  }
  // A query without a value gives -1, which no count(*) can return, so a missing row fails an
  // expected count instead of passing as 0.
  std::int64_t count(const std::string& sql) { return db.scalar(sql).value_or(-1); }

  // Declared before db, so the connection is destroyed before the folder it reads from.
  TempDir dir;
  Connection db;
};

struct ColumnCase {
  const char* table;
  int position;
  const char* name;
  const char* type;
};

// Readers take these columns by position; comparisons with numbers need INTEGER.
const ColumnCase kColumns[] = {
    {"Niveles", schema::niveles::kPosEstrellas, "Estrellas", "INTEGER"},
    {"Niveles", schema::niveles::kPosNivel, "Nivel", "INTEGER"},
    {"Niveles", schema::niveles::kPosEstado, "Estado", "INTEGER"},
    {"RewardsUser", schema::rewards_user::kPosId, "id", "INTEGER"},
    {"RewardsUser", schema::rewards_user::kPosDescripcion, "Descripcion", "TEXT"},
    {"RewardsUser", schema::rewards_user::kPosImagen, "Imagen", "INTEGER"},
    {"RewardsUser", schema::rewards_user::kPosEstado, "Estado", "INTEGER"},
    {"ProductosTienda", schema::productos_tienda::kPosId, "id", "INTEGER"},
    {"ProductosTienda", schema::productos_tienda::kPosNombre, "Nombre", "TEXT"},
    {"ProductosTienda", schema::productos_tienda::kPosPrecio, "Precio", "INTEGER"},
    {"ProductosTienda", schema::productos_tienda::kPosEstadoProducto, "EstadoProducto", "INTEGER"},
};

class SchemaColumn : public ShippedContent, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(SchemaColumn, StandsWhereTheReadersTakeIt) {
  const auto& c = GetParam();
  // The table and position come only from kColumns, so they are joined into the text directly. One
  // cid matches at most one column.
  Statement info = db.prepare(std::string("SELECT name, type FROM pragma_table_info('") + c.table +
                              "') WHERE cid = " + std::to_string(c.position));
  // Stops the test here, because the getters below need a current row.
  ASSERT_TRUE(info.step()) << c.table << " has no column " << c.position;
  EXPECT_EQ(info.getString(0), c.name);
  EXPECT_EQ(info.getString(1), c.type);
}

INSTANTIATE_TEST_SUITE_P(Positions, SchemaColumn, ::testing::ValuesIn(kColumns),
                         [](const auto& c) { return std::string(c.param.table) + c.param.name; });

// With INTEGER affinity, SQLite turns the quoted '1' of a comparison into a number, so Actividad =
// '1' finds a stored 1. With a column declared without a type it would find nothing.
TEST_F(ShippedContent, ComparedColumnsAreIntegers) {
  for (const char* check : {"SELECT type FROM pragma_table_info('TablaActividades') WHERE name = 'Actividad'",
                            "SELECT type FROM pragma_table_info('TablaActividades') WHERE name = 'NivelActividad'",
                            "SELECT type FROM pragma_table_info('Niveles') WHERE name = 'Actividad'"}) {
    Statement st = db.prepare(check);
    ASSERT_TRUE(st.step()) << check;
    EXPECT_EQ(st.getString(0), "INTEGER") << check;
  }
}

TEST_F(ShippedContent, EveryLevelHasOneQuestionAnsweredByAFigure) {
  const auto levels = count("SELECT count(*) FROM Niveles");
  // Levels 1..n across the activities, each with exactly one question of its activity.
  EXPECT_EQ(count("SELECT count(DISTINCT Nivel) FROM Niveles WHERE Nivel BETWEEN 1 AND " + std::to_string(levels)),
            levels);
  EXPECT_EQ(count("SELECT count(*) FROM TablaActividades"), levels);
  EXPECT_EQ(count("SELECT count(*) FROM Niveles n WHERE (SELECT count(*) FROM TablaActividades t"
                  " WHERE t.Actividad = n.Actividad AND t.NivelActividad = n.Nivel) <> 1"),
            0);
  EXPECT_EQ(count("SELECT count(*) FROM TablaActividades WHERE typeof(Respuesta) <> 'integer'"
                  " OR Respuesta NOT BETWEEN 1 AND 9"),
            0);
  EXPECT_EQ(count("SELECT count(*) FROM TablaActividades WHERE typeof(Badges) <> 'integer'"
                  " OR Badges NOT BETWEEN 0 AND 9"),
            0);
  EXPECT_GE(count("SELECT count(*) FROM TablaActividades WHERE Badges > 0"), 1);
}

// A class plays all year: enough activities, each long enough to grow in, none
// longer than a map shows on two pages.
TEST_F(ShippedContent, AtLeastSixNamedActivitiesOfTenToTwentyLevels) {
  EXPECT_GE(count("SELECT count(*) FROM Actividades"), 6);
  EXPECT_EQ(count("SELECT count(*) FROM Actividades WHERE length(Nombre) = 0 OR length(Dibujo) = 0"
                  " OR length(Pista) = 0"),
            0);
  EXPECT_EQ(count("SELECT count(*) FROM Actividades a WHERE (SELECT count(*) FROM Niveles n"
                  " WHERE n.Actividad = a.id) NOT BETWEEN 10 AND 20"),
            0);
  EXPECT_EQ(count("SELECT count(DISTINCT Actividad) FROM Niveles WHERE Actividad NOT IN (SELECT id FROM Actividades)"),
            0);
  // Activity 1 keeps its fifteen questions, so that the stars of older files stay on them.
  EXPECT_EQ(count("SELECT count(*) FROM TablaActividades WHERE Actividad = 1 AND NivelActividad BETWEEN 1 AND 15"), 15);
  EXPECT_EQ(count("SELECT Pregunta = '¿Cuántas patas tiene una araña?' FROM TablaActividades WHERE NivelActividad = 8"),
            1);
}

// The things drawn beside a question are the game's own pictures, one to nine of
// them, and the text never gives the number away: counting them is the question.
TEST_F(ShippedContent, PicturesAreOfTheGamesSetAndTheTextNeverSaysTheAnswer) {
  const std::set<std::string> kPictures = {"manzana", "pez",   "estrella", "pelota", "flor",
                                           "pato",    "coche", "globo",    "gato"};
  const char* const kNumbers[] = {"", "uno", "dos", "tres", "cuatro", "cinco", "seis", "siete", "ocho", "nueve"};
  Statement st = db.prepare("SELECT Pregunta, Respuesta, Dibujo FROM TablaActividades WHERE Dibujo <> ''");
  int drawn = 0;
  while (st.step()) {
    ++drawn;
    const std::string q = st.getString(0);
    const std::string dibujo = st.getString(2);
    const auto colon = dibujo.find(':');
    ASSERT_NE(colon, std::string::npos) << dibujo;
    EXPECT_EQ(kPictures.count(dibujo.substr(0, colon)), 1U) << dibujo;
    const int cuenta = std::stoi(dibujo.substr(colon + 1));
    EXPECT_GE(cuenta, 1) << dibujo;
    EXPECT_LE(cuenta, 9) << dibujo;
    const int respuesta = st.getInt32(1);
    EXPECT_EQ(q.find(std::string(" ") + kNumbers[respuesta] + " "), std::string::npos) << q;
    EXPECT_EQ(q.find(std::string(" ") + kNumbers[respuesta] + "?"), std::string::npos) << q;
  }
  EXPECT_GE(drawn, 10);
}

TEST_F(ShippedContent, TextsAreWholeSpanishQuestionsOrShortOrders) {
  Statement st = db.prepare("SELECT NivelActividad, Pregunta, Dibujo, Actividad FROM TablaActividades");
  std::set<std::string> seen;
  while (st.step()) {
    const std::string q = st.getString(1);
    if (q.find("¿") == std::string::npos) {
      // An order to place a figure: "Pon el siete".
      EXPECT_TRUE(q.rfind("Pon ", 0) == 0 || q.rfind("Busca ", 0) == 0) << "level " << st.getInt32(0) << ": " << q;
      EXPECT_EQ(q.find('?'), std::string::npos) << q;
    } else {
      EXPECT_EQ(q.back(), '?') << "level " << st.getInt32(0) << ": " << q;
    }
    // Asked twice in an activity only with other things to count.
    EXPECT_TRUE(seen.insert(std::to_string(st.getInt32(3)) + "|" + q + "|" + st.getString(2)).second)
        << "asked twice: " << q;
  }
}

TEST_F(ShippedContent, OnlyEachActivitysFirstLevelIsPlayableAndNoLevelHasStars) {
  EXPECT_EQ(count("SELECT Estado FROM Niveles WHERE Nivel = 1"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM Niveles n WHERE Estado <> 0 AND Nivel <> "
                  "(SELECT min(Nivel) FROM Niveles m WHERE m.Actividad = n.Actividad)"),
            0);
  EXPECT_EQ(count("SELECT count(*) FROM Niveles WHERE Estado <> 0"), count("SELECT count(*) FROM Actividades"));
  EXPECT_EQ(count("SELECT count(*) FROM Niveles WHERE Estrellas <> 0 OR Record <> 0"), 0);
}

TEST_F(ShippedContent, BadgesOneToNineAreUnearnedWithDescriptionAndPicture) {
  EXPECT_EQ(count("SELECT count(*) FROM RewardsUser WHERE id BETWEEN 1 AND 9"), 9);
  // Applies to the whole table, so a badge with an id above 9 has to meet the same rules.
  EXPECT_EQ(count("SELECT count(*) FROM RewardsUser WHERE Estado <> 0 OR length(Descripcion) = 0"
                  " OR typeof(Imagen) <> 'integer' OR Imagen NOT BETWEEN 1 AND 9"),
            0);
}

TEST_F(ShippedContent, FiveAvatarsForSaleThatAFewAnswersCanPayFor) {
  constexpr int kBestScore = 150;
  constexpr int kAnswersForTheDearest = 3;
  EXPECT_EQ(count("SELECT count(*) FROM ProductosTienda"), 5);
  EXPECT_EQ(count("SELECT count(*) FROM ProductosTienda WHERE id BETWEEN 1 AND 5"), 5);
  EXPECT_EQ(count("SELECT count(*) FROM ProductosTienda WHERE EstadoProducto <> 0 OR length(Nombre) = 0"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM ProductosTienda WHERE typeof(Precio) <> 'integer' OR Precio <= 0"
                  " OR Precio > " +
                  std::to_string(kBestScore * kAnswersForTheDearest)),
            0);
  EXPECT_LE(count("SELECT min(Precio) FROM ProductosTienda"), kBestScore);
}

}  // namespace
}  // namespace mesarion::testing
