#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "data/AnswerTime.h"
#include "data/Csv.h"
#include "data/GameDatabase.h"
#include "data/ProgressExport.h"
#include "support/DataFiles.h"
#include "support/TempDir.h"
#include "support/TimeZone.h"

namespace mesarion::testing {
namespace {

using ::testing::MatchesRegex;

// Two profiles: one has played three answers (one text looks like a formula),
// the other, whose name starts like a formula, only has its badges. The
// classroom is in Madrid.
class TwoProfiles : public ::testing::Test {
 protected:
  TwoProfiles() {
    // Level 1 is answered wrong with 3 and then right with 4, so it counts two attempts and one
    // right answer. Level 2 has one wrong attempt, and level 3, of activity 2, has none.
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
    // The name comes from this list and not from the folder: "beto" is exported as "@beto", which
    // a spreadsheet could take for a formula.
    profiles = {{"ana", dir / "ana" / "Mesarion.db"}, {"@beto", dir / "beto" / "Mesarion.db"}};
  }

  TimeZone zone{kMadrid};
  TempDir dir;
  std::vector<data::ProfileDatabase> profiles;
};

// One column of every row after the header, as a spreadsheet reads it.
std::vector<std::string> column(const std::string& text, std::size_t index) {
  std::vector<std::string> cells;
  const auto records = data::csv::parse(text);
  for (std::size_t i = 1; i < records.size(); ++i) {
    cells.push_back(index < records[i].fields.size() ? records[i].fields[index] : "<none>");
  }
  return cells;
}

TEST_F(TwoProfiles, ProgressHasOneRowPerProfileAndLevel) {
  EXPECT_EQ(data::progressCsv(profiles), readSourceFile("tests/data/fixtures/progreso.csv"));
}

TEST_F(TwoProfiles, AnswersAreListedWithTextCellsQuotedAndNeutralised) {
  // The comma in the first question would split its cell without quotes, and a spreadsheet would
  // calculate "=2+2" if the cell began with it.
  EXPECT_EQ(data::answersCsv(profiles), readSourceFile("tests/data/fixtures/respuestas.csv"));
}

TEST_F(TwoProfiles, TheBadgesAreCountedOncePerProfile) {
  // Summed in a spreadsheet, the column gives the badges earned: one of ana's, both of beto's.
  EXPECT_EQ(column(data::progressCsv(profiles), 7), (std::vector<std::string>{"1", "", "", "2"}));
}

TEST_F(TwoProfiles, AnswersComeInTimeOrderAcrossTheProfiles) {
  // Beto answered between ana's answers; ana's last one was recorded first (a clock set right later).
  makeDatabase(dir / "beto2" / "Mesarion.db", Content::SchemaOnly,
               "INSERT INTO Respuestas (Momento, Perfil, Actividad, Nivel, Pregunta, Figura, Correcta) VALUES"
               " ('2026-03-02T09:00:10Z', '@beto', 1, 1, 'Uno', 2, 1),"
               " ('2026-03-02T09:00:20Z', '@beto', 1, 1, 'Uno', 3, 0),"
               " ('2026-07-01T08:00:00Z', '@beto', 1, 2, 'Dos', 3, 1);");
  makeDatabase(dir / "ana2" / "Mesarion.db", Content::SchemaOnly,
               "INSERT INTO Respuestas (Momento, Perfil, Actividad, Nivel, Pregunta, Figura, Correcta) VALUES"
               " ('2026-03-02T09:05:00Z', 'ana', 1, 1, 'Uno', 1, 0),"
               " ('2026-03-02T08:59:00Z', 'ana', 1, 1, 'Uno', 2, 0);");
  profiles.push_back({"beto", dir / "beto2" / "Mesarion.db"});
  profiles.push_back({"ana", dir / "ana2" / "Mesarion.db"});
  const std::string text = data::answersCsv(profiles);
  EXPECT_EQ(column(text, 0), (std::vector<std::string>{"2026-03-02T09:59:00+01:00", "2026-03-02T10:00:00+01:00",
                                                       "2026-03-02T10:00:10+01:00", "2026-03-02T10:00:20+01:00",
                                                       "2026-03-02T10:00:20+01:00", "2026-03-02T10:01:00+01:00",
                                                       "2026-03-02T10:05:00+01:00", "2026-07-01T10:00:00+02:00"}));
  // Two answers of the same second keep the order of the profiles.
  EXPECT_EQ(column(text, 5), (std::vector<std::string>{"2", "3", "2", "4", "3", "4", "1", "3"}));
}

TEST_F(TwoProfiles, BothFilesTakeSemicolonsForASpanishSpreadsheet) {
  const std::string progress = data::progressCsv(profiles, ';');
  EXPECT_THAT(progress,
              ::testing::StartsWith("\xEF\xBB\xBF"
                                    "perfil;actividad;nivel;estrellas;record;intentos;aciertos;medallas;repaso\r\n"
                                    "ana;1;1;3;150;2;1;1;0\r\nana;1;2;0;0;1;0;;\r\n"));
  const std::string answers = data::answersCsv(profiles, ';');
  EXPECT_THAT(answers, ::testing::HasSubstr("\r\n2026-03-02T10:00:00+01:00;ana;1;1;\"¿Cuántas patas, dime?\";3;"
                                            "incorrecta\r\n"));
  // Read back as the import reads a file: the same cells as the comma file's.
  for (const auto& [semicolons, commas] :
       {std::pair{progress, data::progressCsv(profiles)}, std::pair{answers, data::answersCsv(profiles)}}) {
    std::vector<std::vector<std::string>> a;
    std::vector<std::vector<std::string>> b;
    for (const auto& r : data::csv::parse(semicolons, ';')) a.push_back(r.fields);
    for (const auto& r : data::csv::parse(commas, ',')) b.push_back(r.fields);
    EXPECT_EQ(a, b);
  }
}

struct LocalTimeCase {
  const char* name;
  const char* zone;
  const char* utc;
  const char* local;
};

class LocalTime : public ::testing::TestWithParam<LocalTimeCase> {};

TEST_P(LocalTime, IsTheClassroomsClockWithItsOffset) {
  const LocalTimeCase& c = GetParam();
  const TimeZone zone(c.zone);
  EXPECT_EQ(data::localTimestamp(c.utc), c.local);
}

INSTANTIATE_TEST_SUITE_P(
    AnswerRecord, LocalTime,
    ::testing::Values(
        LocalTimeCase{"MadridInWinter", kMadrid, "2026-03-01T09:30:00Z", "2026-03-01T10:30:00+01:00"},
        LocalTimeCase{"MadridInSummer", kMadrid, "2026-07-01T09:30:00Z", "2026-07-01T11:30:00+02:00"},
        LocalTimeCase{"TheHourBeforeTheClocksGoForward", kMadrid, "2026-03-29T00:59:59Z", "2026-03-29T01:59:59+01:00"},
        LocalTimeCase{"TheHourTheClocksGoForward", kMadrid, "2026-03-29T01:00:00Z", "2026-03-29T03:00:00+02:00"},
        LocalTimeCase{"NewYearsEveIsNextYearInMadrid", kMadrid, "2026-12-31T23:30:00Z", "2027-01-01T00:30:00+01:00"},
        LocalTimeCase{"TheCanaries", "WET0WEST,M3.5.0/1,M10.5.0", "2026-03-01T09:30:00Z", "2026-03-01T09:30:00+00:00"},
        LocalTimeCase{"BuenosAiresIsBehind", "<-03>3", "2026-03-01T01:30:00Z", "2026-02-28T22:30:00-03:00"},
        LocalTimeCase{"HalfHourOffsets", "<+0530>-5:30", "2026-03-01T09:30:00Z", "2026-03-01T15:00:00+05:30"},
        LocalTimeCase{"NotAStampIsKept", kMadrid, "ayer", "ayer"},
        LocalTimeCase{"AStampOfAnotherShapeIsKept", kMadrid, "2026-03-01 09:30:00", "2026-03-01 09:30:00"},
        LocalTimeCase{"DigitsOutOfPlaceAreKept", kMadrid, "2026-03-01T09:3a:00Z", "2026-03-01T09:3a:00Z"},
        LocalTimeCase{"AThirteenthMonthIsKept", kMadrid, "2026-13-01T09:30:00Z", "2026-13-01T09:30:00Z"},
        LocalTimeCase{"AnHourPastTheDayIsKept", kMadrid, "2026-03-01T24:00:00Z", "2026-03-01T24:00:00Z"},
        LocalTimeCase{"DayZeroIsKept", kMadrid, "2026-03-00T09:30:00Z", "2026-03-00T09:30:00Z"}),
    [](const auto& p) { return std::string(p.param.name); });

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
