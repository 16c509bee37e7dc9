#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/Statements.h"
#include "store/Sqlite.h"
#include "support/TempDir.h"
#include "support/DataFiles.h"

namespace mesarion::testing {
namespace {

namespace sql = data::sql;

// A small game database: activity 1 has levels 1 to 4 and activity 2 level 5;
// activity 3's one question has no activity row;
// two of three badges are earned; the store has seven products.
constexpr const char* kSmallDatabase = R"(
INSERT INTO TablaActividades (id, Actividad, NivelActividad, Pregunta, Respuesta, Badges) VALUES
  (1, 1, 1, '¿Uno?', 1, 0), (2, 1, 4, '¿Cuatro?', 4, 2), (3, 2, 4, '¿Otra cuatro?', 7, 0), (4, 3, 6, '¿Seis?', 6, 0);
UPDATE TablaActividades SET Dibujo = 'pez:4', Pista = 'Cuenta los peces' WHERE id = 2;
INSERT INTO Actividades (id, Nombre, Pista) VALUES (1, 'Una', 'Piensa un poco'), (2, 'Otra', '');
INSERT INTO Niveles (id, Actividad, Estrellas, Nivel, Estado, Record) VALUES
  (1, 1, 3, 1, 1, 150), (2, 1, 1, 2, 1, 50), (3, 1, 0, 3, 1, 0), (4, 1, 0, 4, 0, 0), (5, 2, 2, 5, 1, 100);
INSERT INTO RewardsUser (id, Nombre, Descripcion, Imagen, Estado) VALUES
  (1, 'Primera', 'Tu primera respuesta', 1, 1), (4, 'Cuarta', 'Cuatro niveles', 4, 0), (9, 'Novena', 'Todo', 9, 1);
INSERT INTO ProductosTienda (id, Nombre, Precio, EstadoProducto) VALUES
  (1, 'P1', 10, 0), (2, 'P2', 20, 0), (3, 'P3', 30, 0), (4, 'P4', 40, 0), (5, 'P5', 50, 0), (6, 'P6', 60, 0),
  (7, 'P7', 70, 0);
)";

using Rows = std::vector<std::string>;

// Every level as Nivel|Estrellas|Estado|Record, in storage order.
constexpr const char* kLevels = "SELECT Nivel, Estrellas, Estado, Record FROM Niveles ORDER BY id";
const Rows kLevelsAtFirst = {"1|3|1|150", "2|1|1|50", "3|0|1|0", "4|0|0|0", "5|2|1|100"};

struct StatementCase {
  const char* name;
  std::function<std::string()> build;
  // The rows the statement returns, each as its columns joined by "|".
  Rows rows;
  // For a change: how many rows it changed, and what `after` then reads.
  int changed = 0;
  const char* after = nullptr;
  Rows afterRows;
};

// Every statement of the game, with the values its callers pass, and what each does.
const StatementCase kStatements[] = {
    {"QuestionOfLevel4", [] { return sql::questionOfLevel(4); }, {"¿Cuatro?|4|2"}},
    {"QuestionOfLevel4OfActivity2", [] { return sql::questionOfLevel(4, 2); }, {"¿Otra cuatro?|7|0"}},
    {"QuestionOfAbsentLevelAsksForLevel0", [] { return sql::questionOfLevel(0); }, {}},
    {"OwnPictureAndHint", [] { return sql::pictureAndHintOfLevel(4, 1); }, {"¿Cuatro?|pez:4|Cuenta los peces"}},
    {"TheActivitysHint", [] { return sql::pictureAndHintOfLevel(1, 1); }, {"¿Uno?||Piensa un poco"}},
    {"NoHintAnywhere", [] { return sql::pictureAndHintOfLevel(4, 2); }, {"¿Otra cuatro?||"}},
    {"NoActivityRow", [] { return sql::pictureAndHintOfLevel(6, 3); }, {"¿Seis?||"}},
    {"NoPictureForAnAbsentLevel", [] { return sql::pictureAndHintOfLevel(9, 1); }, {}},
    {"QuestionsOfLevel4", [] { return sql::countQuestionsOfLevel(4); }, {"1"}},
    {"QuestionsPastTheLastLevel", [] { return sql::countQuestionsOfLevel(5); }, {"0"}},
    {"TwoHeartsOnLevel3",
     [] { return sql::saveLevelResult(2, 100, 3); },
     {},
     1,
     kLevels,
     {"1|3|1|150", "2|1|1|50", "3|2|1|100", "4|0|0|0", "5|2|1|100"}},
    {"ThreeHeartsOnLockedLevel4",
     [] { return sql::saveLevelResult(3, 150, 4); },
     {},
     1,
     kLevels,
     {"1|3|1|150", "2|1|1|50", "3|0|1|0", "4|3|1|150", "5|2|1|100"}},
    {"AWorseResultKeepsTheBestOfLevel1",
     [] { return sql::saveBestLevelResult(1, 50, 1); },
     {},
     1,
     kLevels,
     kLevelsAtFirst},
    {"ABetterResultRaisesLevel2",
     [] { return sql::saveBestLevelResult(2, 100, 2); },
     {},
     1,
     kLevels,
     {"1|3|1|150", "2|2|1|100", "3|0|1|0", "4|0|0|0", "5|2|1|100"}},
    {"UnlockLevel4",
     [] { return sql::unlockLevel(4); },
     {},
     1,
     kLevels,
     {"1|3|1|150", "2|1|1|50", "3|0|1|0", "4|0|1|0", "5|2|1|100"}},
    {"UnlockPastTheLastLevelChangesNothing", [] { return sql::unlockLevel(6); }, {}, 0, kLevels, kLevelsAtFirst},
    {"LevelMap",
     [] { return sql::levelsOfActivity1(); },
     {"1|1|3|1|1|150", "2|1|1|2|1|50", "3|1|0|3|1|0", "4|1|0|4|0|0"}},
    {"EarnedBadges", [] { return sql::earnedBadges(); }, {"1|Primera|Tu primera respuesta|1|1", "9|Novena|Todo|9|1"}},
    {"CountAll", [] { return sql::countAllLevels(); }, {"5"}},
    {"CountStarred", [] { return sql::countStarredLevels(); }, {"3"}},
    {"CountPerfect", [] { return sql::countPerfectLevels(); }, {"1"}},
    {"Badge4", [] { return sql::badgeById(4); }, {"4|Cuarta|Cuatro niveles|4|0"}},
    {"BadgeWithNoRow", [] { return sql::badgeById(2); }, {}},
    {"GrantBadge4",
     [] { return sql::grantBadge(4); },
     {},
     1,
     "SELECT id, Estado FROM RewardsUser ORDER BY id",
     {"1|1", "4|1", "9|1"}},
    {"Store", [] { return sql::firstProducts(); }, {"1|P1|10|0", "2|P2|20|0", "3|P3|30|0", "4|P4|40|0", "5|P5|50|0"}},
    {"BuyProduct3",
     [] { return sql::buyProduct(3); },
     {},
     1,
     "SELECT id FROM ProductosTienda WHERE EstadoProducto = 1",
     {"3"}},
    // The generic shapes, as the level map and the store call them.
    {"ShapeWhere", [] { return sql::selectWhere("*", "Niveles", "Actividad", "=", 2); }, {"5|2|2|5|1|100"}},
    {"ShapeFirstFive",
     [] { return sql::selectFirstFive("Nombre", "ProductosTienda"); },
     {"P1", "P2", "P3", "P4", "P5"}},
};

std::string cell(const engine::sqlite::Statement& row, int column) {
  if (row.isNull(column)) return "NULL";
  try {
    return std::to_string(row.getInt64(column));
  } catch (const engine::sqlite::Error&) {
    return row.getString(column);
  }
}

Rows rowsOf(engine::sqlite::Connection& db, const std::string& text) {
  engine::sqlite::Statement statement = db.prepare(text);
  Rows rows;
  while (statement.step()) {
    std::string row;
    for (int c = 0; c < statement.columnCount(); ++c) row += (c > 0 ? "|" : "") + cell(statement, c);
    rows.push_back(row);
  }
  return rows;
}

class Statement : public ::testing::TestWithParam<StatementCase> {};

TEST_P(Statement, DoesWhatTheGameNeedsOnASmallDatabase) {
  const StatementCase& c = GetParam();
  TempDir dir;
  makeDatabase(dir / "Mesarion.db", Content::SchemaOnly, kSmallDatabase);
  engine::sqlite::Connection db(dir / "Mesarion.db", engine::sqlite::OpenMode::ReadWrite);
  const std::string text = c.build();
  EXPECT_EQ(rowsOf(db, text), c.rows) << text;
  EXPECT_EQ(db.changes(), c.changed) << text;
  if (c.after != nullptr) EXPECT_EQ(rowsOf(db, c.after), c.afterRows) << text;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, Statement, ::testing::ValuesIn(kStatements),
                         [](const auto& c) { return std::string(c.param.name); });

// Each text also has to be valid SQL on the shipped layout.
TEST(StatementText, EveryStatementPreparesOnTheSchema) {
  TempDir dir;
  makeDatabase(dir / "Mesarion.db", Content::SchemaOnly);
  engine::sqlite::Connection db(dir / "Mesarion.db", engine::sqlite::OpenMode::ReadWrite);
  for (const StatementCase& c : kStatements) {
    EXPECT_NO_THROW(db.prepare(c.build())) << c.name << ": " << c.build();
  }
}

// Has no expected text, because a builder that returns at all has failed.
struct BadPiece {
  const char* name;
  std::function<std::string()> build;
};

// Pieces that are not plain names never reach the text.
const BadPiece kBadPieces[] = {
    {"StatementAfterTable", [] { return sql::selectWhere("*", "Niveles; DROP TABLE Niveles", "Nivel", "=", 1); }},
    {"QuoteInColumn", [] { return sql::selectWhere("*", "Niveles", "Nivel'--", "=", 1); }},
    {"ConditionAsColumn", [] { return sql::selectWhere("*", "Niveles", "Nivel = 1 or Nivel", "=", 1); }},
    {"EmptyTable", [] { return sql::selectFirstFive("*", ""); }},
    {"NameStartingWithDigit", [] { return sql::selectFirstFive("*", "1Niveles"); }},
    {"ExpressionAsItem", [] { return sql::selectFirstFive("count(*)", "Niveles"); }},
    {"UnknownComparator", [] { return sql::selectWhere("*", "Niveles", "Nivel", "LIKE", 1); }},
    {"ComparatorWithCondition", [] { return sql::selectWhere("*", "Niveles", "Nivel", "= 1 or 1 =", 1); }},
    {"BadSecondColumnOfAnd", [] { return sql::selectWhereAnd("a", "b", "c", "T", "x", "=", 1, "y z", "=", 2); }},
};

class StatementPiece : public ::testing::TestWithParam<BadPiece> {};

// The type matters, as any other exception fails the test. SQLite could not stand in for this
// check: "Nivel = 1 or Nivel" followed by "= 1" is valid SQL. LIKE is refused although SQL knows
// it, and count(*) although a lone * is accepted. The last row puts its bad name in the second
// condition, so checking the first is not enough.
TEST_P(StatementPiece, IsRefused) { EXPECT_THROW(GetParam().build(), std::invalid_argument); }

// Gives names such as NotPlainNames/StatementPiece.IsRefused/EmptyTable.
INSTANTIATE_TEST_SUITE_P(NotPlainNames, StatementPiece, ::testing::ValuesIn(kBadPieces),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace mesarion::testing
