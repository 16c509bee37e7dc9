#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "data/Statements.h"
#include "engine/Sqlite.h"
#include "support/TempDir.h"
#include "support/DataFiles.h"

namespace mesarion::testing {
namespace {

namespace sql = data::sql;

struct TextCase {
  const char* name;
  std::function<std::string()> build;
  const char* expected;
};

// Every statement of the game, with the values its callers pass.
const TextCase kTexts[] = {
    {"QuestionOfLevel4", [] { return sql::questionOfLevel(4); },
     "select Pregunta,Respuesta,Badges from TablaActividades where Actividad = '1' and NivelActividad =4"},
    {"QuestionOfAbsentLevelAsksForLevel0", [] { return sql::questionOfLevel(0); },
     "select Pregunta,Respuesta,Badges from TablaActividades where Actividad = '1' and NivelActividad =0"},
    {"TwoHeartsOnLevel3", [] { return sql::saveLevelResult(2, 100, 3); },
     "update Niveles SET Estrellas = 2 , Estado = 1 ,  Record = 100 where Nivel = 3"},
    {"ThreeHeartsOnLevel5", [] { return sql::saveLevelResult(3, 150, 5); },
     "update Niveles SET Estrellas = 3 , Estado = 1 ,  Record = 150 where Nivel = 5"},
    {"OneHeartOnLevel5KeepsTheBest", [] { return sql::saveBestLevelResult(1, 50, 5); },
     "update Niveles SET Estrellas = max(Estrellas, 1) , Estado = 1 ,  Record = max(Record, 50) where Nivel = 5"},
    {"UnlockLevel6", [] { return sql::unlockLevel(6); }, "update Niveles SET Estado = 1 where Nivel = 6"},
    {"LevelMap", [] { return sql::levelsOfActivity1(); }, "select * from Niveles where Actividad = 1"},
    {"EarnedBadges", [] { return sql::earnedBadges(); }, "select * from RewardsUser where Estado = 1"},
    {"CountAll", [] { return sql::countAllLevels(); }, "SELECT count(*) FROM Niveles"},
    {"CountStarred", [] { return sql::countStarredLevels(); }, "SELECT count(*) FROM Niveles WHERE Estrellas >= 1"},
    {"CountPerfect", [] { return sql::countPerfectLevels(); }, "SELECT count(*) FROM Niveles WHERE Estrellas == 3"},
    {"Badge1", [] { return sql::badgeById(1); }, "select * from RewardsUser where id = 1"},
    {"Badge9", [] { return sql::badgeById(9); }, "select * from RewardsUser where id = 9"},
    {"GrantBadge4", [] { return sql::grantBadge(4); }, "update RewardsUser SET Estado = 1 where Id = 4"},
    {"Store", [] { return sql::firstProducts(); }, "select * from ProductosTienda LIMIT 5"},
    {"BuyProduct3", [] { return sql::buyProduct(3); }, "update ProductosTienda SET EstadoProducto = 1 where id = 3"},
    // The generic shapes, as the level map and the store call them.
    {"ShapeWhere", [] { return sql::selectWhere("*", "Niveles", "Actividad", "=", 1); },
     "select * from Niveles where Actividad = 1"},
    {"ShapeFirstFive", [] { return sql::selectFirstFive("*", "ProductosTienda"); },
     "select * from ProductosTienda LIMIT 5"},
};

class StatementText : public ::testing::TestWithParam<TextCase> {};

TEST_P(StatementText, IsExactlyTheGamesText) { EXPECT_EQ(GetParam().build(), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Catalogue, StatementText, ::testing::ValuesIn(kTexts),
                         [](const auto& c) { return std::string(c.param.name); });

// Each text also has to be valid SQL on the shipped layout.
TEST(StatementText, EveryStatementPreparesOnTheSchema) {
  TempDir dir;
  makeDatabase(dir / "Mesarion.db", Content::SchemaOnly);
  engine::sqlite::Connection db(dir / "Mesarion.db", engine::sqlite::OpenMode::ReadWrite);
  for (const TextCase& c : kTexts) {
    EXPECT_NO_THROW(db.prepare(c.build())) << c.name << ": " << c.build();
  }
}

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
    {"BadSecondColumnOfAnd",
     [] { return sql::selectWhereAnd("a", "b", "c", "T", "x", "=", 1, "y z", "=", 2); }},
};

class StatementPiece : public ::testing::TestWithParam<BadPiece> {};

TEST_P(StatementPiece, IsRefused) { EXPECT_THROW(GetParam().build(), std::invalid_argument); }

INSTANTIATE_TEST_SUITE_P(NotPlainNames, StatementPiece, ::testing::ValuesIn(kBadPieces),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace mesarion::testing
