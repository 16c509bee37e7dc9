#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "data/DatabaseError.h"
#include "data/GameDatabase.h"
#include "data/Schema.h"
#include "data/Statements.h"
#include "common/Log.h"
#include "support/TempDir.h"
#include "support/DataFiles.h"

namespace mesarion::testing {
namespace {

using data::DatabaseError;
using data::GameDatabase;
using data::Row;
using data::RowErrors;
using engine::LogLevel;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace sql = data::sql;
namespace niveles = data::schema::niveles;

// A database made from schema.sql with the rows a test needs, opened as it is.
class DatabaseTest : public ::testing::Test {
 protected:
  // Has to run before a test uses db. The rows are SQL text applied after the schema, and may be
  // empty.
  void open(std::string_view rows) {
    makeDatabase(file(), Content::SchemaOnly, rows);
    db.openFile(file());
  }
  std::filesystem::path file() const { return dir / "Mesarion.db"; }

  // The defaults are values that no row in these tests holds, so a field that was never assigned
  // can be told from one that was read.
  struct Question {
    std::string pregunta = "antes";
    int respuesta = -1;
    int rewards = -1;
  };
  // The exercise's reading of the question row.
  void readQuestion(int level, Question& q) {
    // Takes question, answer and badge by their position in the result. With AnyKind an error in a
    // row does not leave this call, but an error of the statement itself does.
    db.select(sql::questionOfLevel(level), RowErrors::AnyKind, [&](const Row& row) {
      q.pregunta = row.getString(0);
      q.respuesta = row.getInt32(1);
      q.rewards = row.getInt32(2);
    });
  }

  TempDir dir;
  GameDatabase db;
};

TEST_F(DatabaseTest, QuestionQueryMatchesTheQuotedActivityOnAnIntegerColumn) {
  open(
      "INSERT INTO TablaActividades (Actividad, NivelActividad, Pregunta, Respuesta, Badges) VALUES"
      " (1, 4, '¿Cuántas patas tiene un perro?', 4, 2), (2, 4, 'otra actividad', 9, 0);");
  Question q;
  readQuestion(4, q);
  EXPECT_EQ(q.pregunta, "¿Cuántas patas tiene un perro?");
  EXPECT_EQ(q.respuesta, 4);
  EXPECT_EQ(q.rewards, 2);
}

TEST_F(DatabaseTest, QuestionQueryWithoutARowLeavesTheFieldsAsTheyWere) {
  open(
      "INSERT INTO TablaActividades (Actividad, NivelActividad, Pregunta, Respuesta, Badges) VALUES"
      " (1, 1, 'uno', 1, 0);");
  Question q;
  readQuestion(7, q);
  EXPECT_EQ(q.pregunta, "antes");
  EXPECT_EQ(q.respuesta, -1);
  EXPECT_EQ(q.rewards, -1);
}

TEST_F(DatabaseTest, QuestionQueryWithTwoRowsKeepsTheRowReadLast) {
  open(
      "INSERT INTO TablaActividades (Actividad, NivelActividad, Pregunta, Respuesta, Badges) VALUES"
      " (1, 2, 'primera', 1, 1), (1, 2, 'segunda', 2, 0);");
  Question q;
  readQuestion(2, q);
  EXPECT_EQ(q.pregunta, "segunda");
  EXPECT_EQ(q.respuesta, 2);
  EXPECT_EQ(q.rewards, 0);
}

TEST_F(DatabaseTest, LevelUpdatesOverwriteTheRowAndIgnoreMissingLevels) {
  open(
      "INSERT INTO Niveles (Actividad, Estrellas, Nivel, Estado, Record) VALUES"
      " (1, 3, 1, 1, 150), (1, 0, 2, 0, 0);");
  db.update(sql::saveLevelResult(1, 50, 1));
  db.update(sql::unlockLevel(2));
  db.update(sql::unlockLevel(3));  // the level after the last one: no row, no error
  EXPECT_EQ(queryInt(file(), "SELECT Estrellas FROM Niveles WHERE Nivel = 1"), 1);
  EXPECT_EQ(queryInt(file(), "SELECT Record FROM Niveles WHERE Nivel = 1"), 50);
  EXPECT_EQ(queryInt(file(), "SELECT Estado FROM Niveles WHERE Nivel = 2"), 1);
  EXPECT_EQ(queryInt(file(), "SELECT count(*) FROM Niveles"), 2);
  EXPECT_EQ(db.lastStatement(), "update Niveles SET Estado = 1 where Nivel = 3");
}

struct PercentageCase {
  const char* name;
  int levels;
  // Includes the perfect levels, so perfect <= starred <= levels has to hold in each case.
  int starred;
  int perfect;
  float starredPercent;
  float perfectPercent;
};

class LevelPercentage : public ::testing::TestWithParam<PercentageCase> {};

// Integer division truncates: 3 of 8 is 37, 24 of 97 is 24.
TEST_P(LevelPercentage, IsTheTruncatedShareOfAllLevels) {
  const auto& c = GetParam();
  TempDir dir;
  std::string rows;
  for (int i = 0; i < c.levels; ++i) {
    // The first levels get 3 stars, the next ones 1 and the rest 0. For 8, 3, 1 that is 3, 1, 1,
    // 0, 0, 0, 0, 0: starred is 300 / 8 = 37 and perfect is 100 / 8 = 12.
    const int stars = i < c.perfect ? 3 : (i < c.starred ? 1 : 0);
    // i % 2 spreads the levels over activities 1 and 2, so the percentage has to count both.
    rows += "INSERT INTO Niveles (Actividad, Estrellas, Nivel, Estado) VALUES (" + std::to_string(1 + i % 2) + ", " +
            std::to_string(stars) + ", " + std::to_string(i + 1) + ", 1);";
  }
  makeDatabase(dir / "Mesarion.db", Content::SchemaOnly, rows);
  GameDatabase db;
  db.openFile(dir / "Mesarion.db");
  // Exact comparison of floats works here because the truncated results are small whole numbers.
  EXPECT_EQ(db.levelPercentage(sql::countStarredLevels()), c.starredPercent);
  EXPECT_EQ(db.levelPercentage(sql::countPerfectLevels()), c.perfectPercent);
}

INSTANTIATE_TEST_SUITE_P(Counts, LevelPercentage,
                         ::testing::Values(PercentageCase{"ThreeOfEight", 8, 3, 1, 37.0F, 12.0F},
                                           PercentageCase{"TwentyFourOfNinetySeven", 97, 24, 24, 24.0F, 24.0F},
                                           PercentageCase{"TwentyFiveOfAHundred", 100, 25, 25, 25.0F, 25.0F},
                                           PercentageCase{"AllOfThree", 3, 3, 3, 100.0F, 100.0F},
                                           PercentageCase{"NoneOfFifteen", 15, 0, 0, 0.0F, 0.0F}),
                         [](const auto& c) { return std::string(c.param.name); });

// The total is the divisor, so an empty table needs an answer of its own instead of a division by
// zero.
TEST_F(DatabaseTest, PercentageOfAnEmptyLevelTableIsZeroWithAWarning) {
  open("");
  engine::log::Capture log;
  EXPECT_EQ(db.levelPercentage(sql::countStarredLevels()), 0.0F);
  EXPECT_TRUE(log.contains(LogLevel::Warning, "no rows"));
}

TEST_F(DatabaseTest, StoreSelectReadsOnlyTheFirstFiveOfSevenProducts) {
  open(
      "INSERT INTO ProductosTienda (id, Nombre, Precio, EstadoProducto) VALUES"
      " (1,'a',10,0),(2,'b',20,0),(3,'c',30,1),(4,'d',40,0),(5,'e',50,2),(6,'f',60,0),(7,'g',70,0);");
  std::vector<int> ids;
  db.select(sql::firstProducts(), RowErrors::AnyKind, [&](const Row& row) { ids.push_back(row.getInt32(0)); });
  EXPECT_THAT(ids, ElementsAre(1, 2, 3, 4, 5));
}

TEST_F(DatabaseTest, BadgeWithoutARowCallsNoHandler) {
  open("INSERT INTO RewardsUser (id, Nombre, Descripcion, Imagen, Estado) VALUES (1, 'n', 'd', 1, 1);");
  int rows = 0;
  db.select(sql::badgeById(3), RowErrors::FormatOnly, [&](const Row&) { ++rows; });
  EXPECT_EQ(rows, 0);
}

// Rows of the level map: the second has text where a star count belongs.
constexpr const char* kLevelsWithABadRow =
    "INSERT INTO Niveles (id, Actividad, Estrellas, Nivel, Estado) VALUES"
    " (1, 1, 2, 1, 1), (2, 1, 'muchas', 2, 1), (3, 1, 0, 3, 0);";

// For the second row Nivel is read and stored, then 'muchas' fails as a star count and the rest of
// the handler is skipped. What it did before the error stays done, so assigned has 2 but levels
// does not. The others give 1 * 10 + 2 = 12 and 3 * 10 + 0 = 30.
TEST_F(DatabaseTest, AFormatErrorInARowIsLoggedAndTheNextRowFollows) {
  open(kLevelsWithABadRow);
  engine::log::Capture log;
  std::vector<int> assigned;
  std::vector<int> levels;
  db.select(sql::levelsOfActivity1(), RowErrors::FormatOnly, [&](const Row& row) {
    assigned.push_back(row.getInt32(niveles::kPosNivel));  // read before the failing value
    const int stars = row.getInt32(niveles::kPosEstrellas);
    levels.push_back(row.getInt32(niveles::kPosNivel) * 10 + stars);
  });
  EXPECT_THAT(assigned, ElementsAre(1, 2, 3));
  EXPECT_THAT(levels, ElementsAre(12, 30));
  EXPECT_TRUE(log.contains(LogLevel::Info, "select * from Niveles where Actividad = 1"));
  // The number in the message is the position the handler asked for, here kPosEstrellas.
  EXPECT_TRUE(log.contains(LogLevel::Info, "column 2 is not an integer"));
  EXPECT_FALSE(db.hasStatement());
}

TEST_F(DatabaseTest, OtherRowErrorsEndASelectUnlessItCatchesEveryKind) {
  open(kLevelsWithABadRow);
  // Counts rows and throws for level 1. It never reads Estrellas, so the text in the second row
  // plays no part and the runtime_error is the only failure.
  const auto handler = [](int& rows) {
    return [&rows](const Row& row) {
      ++rows;
      if (row.getInt32(niveles::kPosNivel) == 1) throw std::runtime_error("sin botón");
    };
  };
  int rows = 0;
  EXPECT_THROW(db.select(sql::levelsOfActivity1(), RowErrors::FormatOnly, handler(rows)), std::runtime_error);
  // The error leaves the select at once, so the rows after it are not handed over.
  EXPECT_EQ(rows, 1);

  engine::log::Capture log;
  rows = 0;
  db.select(sql::levelsOfActivity1(), RowErrors::AnyKind, handler(rows));
  // Here the same error is logged and the two remaining rows still arrive.
  EXPECT_EQ(rows, 3);
  EXPECT_TRUE(log.contains(LogLevel::Info, "sin botón"));
}

// A statement that cannot run is not a row error: it ends the caller, whatever
// the reader catches, and its message names the file and the statement.
TEST_F(DatabaseTest, AStatementErrorPropagatesNamingTheFileAndTheStatement) {
  // The last argument takes any SQL, here to remove a table after the schema has made it. Opening
  // still succeeds; the failure comes with the first statement that needs the table.
  makeDatabase(file(), Content::SchemaOnly, "DROP TABLE TablaActividades;");
  db.openFile(file());
  engine::log::Capture log;
  Question q;
  try {
    // Reads with AnyKind, the widest setting, and the error must get out all the same.
    readQuestion(3, q);
    FAIL() << "the select ran on a missing table";
  } catch (const DatabaseError& e) {
    EXPECT_THAT(e.what(), HasSubstr(file().string()));
    EXPECT_THAT(e.what(), HasSubstr(sql::questionOfLevel(3)));
    EXPECT_THAT(e.what(), HasSubstr("no such table: TablaActividades"));
  }
  EXPECT_THROW(db.update("update Nada SET x = 1"), DatabaseError);
  EXPECT_THROW(db.scalar("SELECT count(*) FROM Nada"), DatabaseError);
  // The handler's end is logged once by whoever runs it; the routine adds no line.
  EXPECT_TRUE(log.lines().empty());
  EXPECT_FALSE(db.hasStatement());
}

// What the player's log shows of a statement that fails: the file and the statement
// that were being run, then SQLite's call and its own words.
TEST_F(DatabaseTest, AStatementErrorNamesTheFileAndStatementThenSqlitesCallAndMessage) {
  makeDatabase(file(), Content::SchemaOnly, "DROP TABLE ProductosTienda;");
  db.openFile(file());
  try {
    db.update(sql::buyProduct(2));
    FAIL() << "the update ran on a missing table";
  } catch (const DatabaseError& e) {
    EXPECT_EQ(e.call(), "Running the statement \"" + sql::buyProduct(2) + "\" on the database " + file().string());
    // SQLite looks up table names while preparing, so the failure comes before the update runs.
    EXPECT_EQ(e.detail(), "sqlite3_prepare_v2: no such table: ProductosTienda");
    EXPECT_EQ(std::string(e.what()), e.call() + ": " + e.detail());
  }
}

// A Niveles table without the columns the map reads by position.
TEST_F(DatabaseTest, ARowWithoutTheExpectedColumnsIsALayoutError) {
  // Keeps the columns the query itself needs, so it runs. Three columns have positions 0 to 2, and
  // reading position 4 fails.
  makeDatabase(file(), Content::SchemaOnly,
               "DROP TABLE Niveles; CREATE TABLE Niveles (Nivel INTEGER, Actividad INTEGER, Estrellas INTEGER);"
               "INSERT INTO Niveles VALUES (1, 1, 0);");
  db.openFile(file());
  try {
    // FormatOnly must not swallow this error: a missing column concerns the whole table and would
    // recur in each row.
    db.select(sql::levelsOfActivity1(), RowErrors::FormatOnly,
              [](const Row& row) { (void)row.getInt32(niveles::kPosEstado); });
    FAIL() << "a missing column was read";
  } catch (const DatabaseError& e) {
    EXPECT_THAT(e.what(), HasSubstr(file().string()));
    EXPECT_THAT(e.what(), HasSubstr("select * from Niveles where Actividad = 1"));
    EXPECT_THAT(e.what(), HasSubstr("no column 4"));
  }
}

// A statement left half-read would keep its read lock on the file; it is
// released even when a row handler ends the select.
TEST_F(DatabaseTest, AStatementIsReleasedWhenTheSelectEndsEarly) {
  open(kLevelsWithABadRow);
  EXPECT_THROW(
      db.select(sql::levelsOfActivity1(), RowErrors::FormatOnly, [](const Row&) { throw std::runtime_error("fin"); }),
      std::runtime_error);
  EXPECT_FALSE(db.hasStatement());
  engine::sqlite::Connection other(file(), engine::sqlite::OpenMode::ReadWrite);
  EXPECT_NO_THROW(other.exec("BEGIN EXCLUSIVE; UPDATE Niveles SET Estado = 1; COMMIT;"));
}

TEST_F(DatabaseTest, ClosingDuringARowLoopWaitsForTheLoopToEnd) {
  open(kLevelsWithABadRow);
  int rows = 0;
  db.select("select * from Niveles", RowErrors::AnyKind, [&](const Row&) {
    ++rows;
    // Called in each of the three rows. The first call must not take the statement away from the
    // running loop, and the repeated ones must do no harm.
    db.close();
  });
  EXPECT_EQ(rows, 3);
  EXPECT_FALSE(db.isOpen());
  // A closed database refuses statements with an error and does not open itself again.
  EXPECT_THROW(db.update(sql::unlockLevel(1)), DatabaseError);
}

TEST_F(DatabaseTest, ScalarReadsCountsAndTreatsNoRowAsZero) {
  open(kLevelsWithABadRow);
  EXPECT_EQ(db.scalar(sql::countAllLevels()), 3);
  EXPECT_EQ(db.scalar("SELECT Nivel FROM Niveles WHERE Nivel = 99"), 0);
  // A row that holds text is an error, unlike no row at all, so a damaged value cannot pass for a
  // count of 0.
  EXPECT_THROW(db.scalar("SELECT Estrellas FROM Niveles WHERE id = 2"), DatabaseError);
}

}  // namespace
}  // namespace mesarion::testing
