#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "data/DatabaseError.h"
#include "data/GameDatabase.h"
#include "data/Layout.h"
#include "data/ProgressExport.h"
#include "engine/Platform.h"
#include "store/Sqlite.h"
#include "support/DataFiles.h"
#include "support/TempDir.h"

namespace mesarion::testing {
namespace {

namespace fs = std::filesystem;
namespace sqlite = engine::sqlite;
using ::testing::HasSubstr;

constexpr const char* kIndexCount =
    "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = 'RespuestasPorNivel'";

// A packaged assets folder with the shipped database, and a player's folder.
class LayoutOnOpen : public ::testing::Test {
 protected:
  LayoutOnOpen() { makeDatabase(assets / "db/Mesarion.db", Content::Shipped); }
  fs::path playerFile() const { return data / "Mesarion.db"; }
  engine::Platform platform() const { return engine::Platform(assets.path(), data.path()); }

  TempDir assets;
  TempDir data;
};

TEST_F(LayoutOnOpen, ThePackagedFileIsAlreadyAtTheGamesLayout) {
  // A step added to the game and forgotten in schema.sql would leave every new copy one step behind.
  EXPECT_EQ(queryInt(assets / "db/Mesarion.db", "PRAGMA user_version"), data::currentLayoutVersion());
  EXPECT_EQ(queryInt(assets / "db/Mesarion.db", kIndexCount), 1);
}

// A file saved by the game before the layout steps existed (layout 1): levels
// won, a badge, an avatar bought and a few answers.
TEST_F(LayoutOnOpen, AFileOfAnOlderGameGetsTheStepsAndKeepsItsProgress) {
  fs::copy_file(fs::path(MESARION_SOURCE_DIR) / "tests/data/fixtures/layout-1-played.db", playerFile());
  {
    data::GameDatabase db;
    db.open(platform());
  }
  EXPECT_EQ(queryInt(playerFile(), "PRAGMA user_version"), data::currentLayoutVersion());
  EXPECT_EQ(queryInt(playerFile(), kIndexCount), 1);
  EXPECT_EQ(queryInt(playerFile(), "SELECT Estrellas FROM Niveles WHERE Nivel = 1"), 3);
  EXPECT_EQ(queryInt(playerFile(), "SELECT Record FROM Niveles WHERE Nivel = 2"), 100);
  EXPECT_EQ(queryInt(playerFile(), "SELECT count(*) FROM Niveles WHERE Actividad = 1 AND Estado <> 0"), 3);
  EXPECT_EQ(queryInt(playerFile(), "SELECT Estado FROM RewardsUser WHERE id = 1"), 1);
  EXPECT_EQ(queryInt(playerFile(), "SELECT EstadoProducto FROM ProductosTienda WHERE id = 2"), 1);
  EXPECT_EQ(queryInt(playerFile(), "SELECT count(*) FROM Respuestas"), 3);
  // The packaged content of this game reached it, with its names, pictures and hints.
  const fs::path packaged = assets / "db/Mesarion.db";
  EXPECT_EQ(queryInt(playerFile(), "SELECT Version FROM Contenido"),
            queryInt(packaged, "SELECT Version FROM Contenido"));
  EXPECT_EQ(queryInt(playerFile(), "SELECT count(*) FROM Niveles"), shippedLevels());
  EXPECT_EQ(queryInt(playerFile(), "SELECT count(*) FROM Actividades"),
            queryInt(packaged, "SELECT count(*) FROM Actividades"));
  EXPECT_EQ(queryText(playerFile(), "SELECT Nombre FROM Actividades WHERE id = 2"),
            queryText(packaged, "SELECT Nombre FROM Actividades WHERE id = 2"));
  EXPECT_EQ(queryInt(playerFile(), "SELECT count(*) FROM TablaActividades WHERE Dibujo <> ''"),
            queryInt(packaged, "SELECT count(*) FROM TablaActividades WHERE Dibujo <> ''"));
  EXPECT_GT(queryInt(playerFile(), "SELECT count(*) FROM TablaActividades WHERE Dibujo <> ''"), 0);
  // Every other activity starts with its first level open and nothing won.
  EXPECT_EQ(queryInt(playerFile(), "SELECT count(*) FROM Niveles WHERE Actividad <> 1 AND Estrellas <> 0"), 0);
  EXPECT_EQ(queryInt(playerFile(), "SELECT count(DISTINCT Actividad) FROM Niveles WHERE Estado <> 0"),
            queryInt(packaged, "SELECT count(*) FROM Actividades"));
}

// The same file of an older game with a cell of the wrong type: salvaged, then
// brought up to this game's layout and content, with every star that reads.
TEST_F(LayoutOnOpen, ADamagedFileOfAnOlderGameIsSalvagedAndUpgraded) {
  fs::copy_file(fs::path(MESARION_SOURCE_DIR) / "tests/data/fixtures/layout-1-played.db", playerFile());
  {
    sqlite::Connection damage(playerFile(), sqlite::OpenMode::ReadWrite);
    damage.exec("UPDATE Niveles SET Estrellas = 'tres' WHERE Nivel = 2");
  }
  const std::string damaged = readBytes(playerFile());
  {
    data::GameDatabase db;
    db.open(platform());
  }
  EXPECT_EQ(queryInt(playerFile(), "PRAGMA user_version"), data::currentLayoutVersion());
  EXPECT_EQ(queryInt(playerFile(), "SELECT Estrellas FROM Niveles WHERE Nivel = 1"), 3);
  EXPECT_EQ(queryInt(playerFile(), "SELECT Estrellas FROM Niveles WHERE Nivel = 2"), 0);
  EXPECT_EQ(queryInt(playerFile(), "SELECT Estado FROM Niveles WHERE Nivel = 2"), 1);
  EXPECT_EQ(queryInt(playerFile(), "SELECT Estado FROM RewardsUser WHERE id = 1"), 1);
  EXPECT_EQ(queryInt(playerFile(), "SELECT EstadoProducto FROM ProductosTienda WHERE id = 2"), 1);
  EXPECT_EQ(queryInt(playerFile(), "SELECT count(*) FROM Respuestas"), 3);
  EXPECT_EQ(queryInt(playerFile(), "SELECT count(*) FROM Niveles"), shippedLevels());
  EXPECT_EQ(queryText(playerFile(), "SELECT Nombre FROM Actividades WHERE id = 2"), "Contar");
  // The damaged file itself is kept beside, as it was.
  int aside = 0;
  for (const auto& entry : fs::directory_iterator(playerFile().parent_path())) {
    if (entry.path().filename().string().starts_with("Mesarion.db.damaged-")) {
      ++aside;
      EXPECT_EQ(readBytes(entry.path()), damaged);
    }
  }
  EXPECT_EQ(aside, 1);
}

TEST_F(LayoutOnOpen, AFileOfANewerGameIsRefusedAndLeftAsItWas) {
  makeDatabase(playerFile(), Content::Shipped, "UPDATE Niveles SET Estrellas = 2 WHERE Nivel = 1;");
  {
    sqlite::Connection newer(playerFile(), sqlite::OpenMode::ReadWrite);
    newer.exec("PRAGMA user_version = " + std::to_string(data::currentLayoutVersion() + 5));
  }
  const std::string before = readBytes(playerFile());
  data::GameDatabase db;
  try {
    db.open(platform());
    FAIL() << "a newer game's file was opened";
  } catch (const data::DatabaseError& e) {
    EXPECT_THAT(e.what(), HasSubstr("newer version of the game"));
    EXPECT_THAT(e.what(), HasSubstr(playerFile().string()));
  }
  EXPECT_EQ(readBytes(playerFile()), before) << "the newer game's file was changed";
  EXPECT_EQ(std::distance(fs::directory_iterator(data.path()), fs::directory_iterator()), 1)
      << "something was set aside or left beside it";
}

// Steps of a made-up game, the second of which fails.
constexpr std::array kStepsWithAFault = {
    data::LayoutStep{1, "CREATE TABLE Uno (x INTEGER)"},
    data::LayoutStep{2, "CREATE TABLE Dos (x INTEGER); INSERT INTO NoHay VALUES (1)"},
    data::LayoutStep{3, "CREATE TABLE Tres (x INTEGER)"},
};

std::int64_t tables(sqlite::Connection& db, const char* name) {
  return db.scalar(std::string("SELECT count(*) FROM sqlite_master WHERE name = '") + name + "'").value_or(-1);
}

TEST(LayoutSteps, AFailingStepLeavesNothingOfItselfAndTheVersionOfTheLastDone) {
  TempDir dir;
  sqlite::Connection db(dir / "a.db", sqlite::OpenMode::ReadWriteCreate);
  EXPECT_THROW(data::upgradeLayout(db, kStepsWithAFault), sqlite::Error);
  EXPECT_EQ(data::layoutVersionOf(db), 1);
  EXPECT_EQ(tables(db, "Uno"), 1);
  EXPECT_EQ(tables(db, "Dos"), 0) << "half a step was kept";
  EXPECT_EQ(tables(db, "Tres"), 0) << "a step ran after a failed one";
}

TEST(LayoutSteps, OnlyTheStepsAboveTheFilesVersionRun) {
  TempDir dir;
  sqlite::Connection db(dir / "a.db", sqlite::OpenMode::ReadWriteCreate);
  db.exec("PRAGMA user_version = 2");
  EXPECT_EQ(data::upgradeLayout(db, kStepsWithAFault), 1);
  EXPECT_EQ(data::layoutVersionOf(db), 3);
  EXPECT_EQ(tables(db, "Uno"), 0);
  EXPECT_EQ(tables(db, "Tres"), 1);
  EXPECT_EQ(data::upgradeLayout(db, kStepsWithAFault), 0) << "a second run did anything";
}

// The answer record reaches its file in pieces, never whole in memory, and the
// pieces are the same text the whole would be.
TEST(AnswersExport, ALongRecordIsHandedOnInPiecesThatMakeTheWhole) {
  TempDir dir;
  std::string answers =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)"
      " INSERT INTO Respuestas (Momento, Perfil, Actividad, Nivel, Pregunta, Figura, Correcta)"
      " SELECT '2026-03-02T09:00:00Z', 'ana', 1, 1 + i % 3, 'pregunta ' || i, i % 9 + 1, i % 2"
      " FROM n;";
  makeDatabase(dir / "ana.db", Content::SchemaOnly,
               "INSERT INTO Niveles (Actividad, Estrellas, Nivel, Estado, Record) VALUES"
               " (1, 3, 1, 1, 150), (1, 0, 2, 1, 0), (1, 0, 3, 0, 0);" +
                   answers);
  const std::vector<data::ProfileDatabase> profiles = {{"ana", dir / "ana.db"}};
  std::string joined;
  std::size_t pieces = 0;
  data::writeAnswersCsv(profiles, [&](std::string_view piece) {
    ++pieces;
    joined += piece;
  });
  EXPECT_GT(pieces, 1U);
  EXPECT_EQ(joined, data::answersCsv(profiles));
  EXPECT_EQ(std::count(joined.begin(), joined.end(), '\n'), 5001);
  // The counts per level are one pass over the answers: 5000 spread over three levels.
  const std::string progress = data::progressCsv(profiles);
  EXPECT_THAT(progress, HasSubstr("ana,1,1,3,150,1666,833,0,0\r\n"));
  EXPECT_THAT(progress, HasSubstr("ana,1,2,0,0,1667,834,,\r\n"));
  EXPECT_THAT(progress, HasSubstr("ana,1,3,0,0,1667,833,,\r\n"));
}

}  // namespace
}  // namespace mesarion::testing
