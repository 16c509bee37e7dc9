#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "data/GameDatabase.h"
#include "data/ProgressExport.h"
#include "support/DataFiles.h"
#include "support/TempDir.h"

namespace mesarion::testing {
namespace {

using ::testing::MatchesRegex;

// Two profiles: one has played three answers (one text looks like a formula),
// the other, whose name starts like a formula, only has its badges.
class TwoProfiles : public ::testing::Test {
 protected:
  TwoProfiles() {
    makeDatabase(dir / "ana" / "Mesarion.db", Content::SchemaOnly,
                 "INSERT INTO Niveles (Actividad, Estrellas, Nivel, Estado, Record) VALUES"
                 " (1, 3, 1, 1, 150), (1, 0, 2, 1, 0), (2, 0, 3, 1, 0);"
                 "INSERT INTO RewardsUser VALUES (1, 'a', 'b', 1, 1), (2, 'c', 'd', 2, 0);"
                 "INSERT INTO Respuestas (Momento, Perfil, Actividad, Nivel, Pregunta, Figura, Correcta) VALUES"
                 " ('2026-03-02T09:00:00Z', 'ana', 1, 1, '¿Cuántas patas, dime?', 3, 0),"
                 " ('2026-03-02T09:00:20Z', 'ana', 1, 1, '¿Cuántas patas, dime?', 4, 1),"
                 " ('2026-03-02T09:01:00Z', 'ana', 1, 2, '=2+2', 4, 0);");
    makeDatabase(dir / "beto" / "Mesarion.db", Content::SchemaOnly,
                 "INSERT INTO Niveles (Actividad, Estrellas, Nivel, Estado, Record) VALUES (1, 0, 1, 1, 0);"
                 "INSERT INTO RewardsUser VALUES (1, 'a', 'b', 1, 1), (2, 'c', 'd', 2, 1);");
    profiles = {{"ana", dir / "ana" / "Mesarion.db"}, {"@beto", dir / "beto" / "Mesarion.db"}};
  }

  TempDir dir;
  std::vector<data::ProfileDatabase> profiles;
};

TEST_F(TwoProfiles, ProgressHasOneRowPerProfileAndLevel) {
  EXPECT_EQ(data::progressCsv(profiles), readSourceFile("tests/data/fixtures/progreso.csv"));
}

TEST_F(TwoProfiles, AnswersAreListedWithTextCellsQuotedAndNeutralised) {
  EXPECT_EQ(data::answersCsv(profiles), readSourceFile("tests/data/fixtures/respuestas.csv"));
}

TEST_F(TwoProfiles, ADatabaseFromBeforeTheAnswerRecordCountsNoAttempts) {
  makeDatabase(dir / "viejo" / "Mesarion.db", Content::SchemaOnly,
               "DROP TABLE Respuestas; INSERT INTO Niveles (Actividad, Estrellas, Nivel, Estado, Record)"
               " VALUES (1, 1, 1, 1, 50);");
  const std::vector<data::ProfileDatabase> old = {{"viejo", dir / "viejo" / "Mesarion.db"}};
  EXPECT_EQ(data::progressCsv(old),
            "\xEF\xBB\xBF"
            "perfil,actividad,nivel,estrellas,record,intentos,aciertos,medallas,repaso\r\nviejo,1,1,1,50,0,0,0,0\r\n");
  EXPECT_EQ(data::answersCsv(old),
            "\xEF\xBB\xBF"
            "momento,perfil,actividad,nivel,pregunta,figura,resultado\r\n");
}

TEST(AnswerRecord, AnAnswerIsStoredWithItsUtcTimeAndTextsAsValues) {
  TempDir dir;
  makeDatabase(dir / "Mesarion.db", Content::Shipped);
  data::GameDatabase db;
  db.openFile(dir / "Mesarion.db");
  db.recordAnswer({"ana", 1, 4, "¿Y si digo '); DROP TABLE Niveles; --?", 5, true});
  db.close();
  engine::sqlite::Connection check(dir / "Mesarion.db", engine::sqlite::OpenMode::ReadOnly);
  auto row = check.prepare("SELECT Momento, Perfil, Actividad, Nivel, Pregunta, Figura, Correcta FROM Respuestas");
  ASSERT_TRUE(row.step());
  EXPECT_THAT(row.getString(0), MatchesRegex("20[0-9][0-9]-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-6][0-9]Z"));
  EXPECT_EQ(row.getString(1), "ana");
  EXPECT_EQ(row.getInt32(3), 4);
  EXPECT_EQ(row.getString(4), "¿Y si digo '); DROP TABLE Niveles; --?");
  EXPECT_EQ(row.getInt32(5), 5);
  EXPECT_EQ(row.getInt32(6), 1);
  EXPECT_EQ(check.scalar("SELECT count(*) FROM Niveles").value_or(-1), shippedLevels());
}

}  // namespace
}  // namespace mesarion::testing
