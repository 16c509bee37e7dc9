// The review list: the rule over a question's first tries, and the list kept in
// a child's real database file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/GameDatabase.h"
#include "data/ReviewList.h"
#include "data/Statements.h"
#include "store/Sqlite.h"
#include "support/DataFiles.h"
#include "support/TempDir.h"

namespace mesarion::testing {
namespace {

using data::afterFirstTry;
using data::ReviewState;
using engine::sqlite::Connection;
using engine::sqlite::OpenMode;

// One first try: right or wrong, and the day it was given.
struct Try {
  bool right;
  const char* day;
};

struct History {
  const char* name;
  std::vector<Try> tries;
  bool waiting;  // on the list after the last of them
  int rightDays;
};

class ReviewRule : public ::testing::TestWithParam<History> {};

TEST_P(ReviewRule, DecidesWhetherTheQuestionWaits) {
  const History& h = GetParam();
  ReviewState state;
  for (const Try& t : h.tries) state = afterFirstTry(state, t.right, t.day);
  EXPECT_EQ(state.waiting, h.waiting);
  EXPECT_EQ(state.rightDays, h.rightDays);
}

constexpr bool kRight = true;
constexpr bool kWrong = false;

INSTANTIATE_TEST_SUITE_P(
    Histories, ReviewRule,
    ::testing::Values(
        History{"NeverAnswered", {}, false, 0}, History{"RightAtOnce", {{kRight, "2027-01-04"}}, false, 0},
        History{"MissedOnce", {{kWrong, "2027-01-04"}}, true, 0},
        History{"MissedThenRightTheSameDay", {{kWrong, "2027-01-04"}, {kRight, "2027-01-04"}}, true, 1},
        History{"RightTwiceOnOneDayIsOneDay",
                {{kWrong, "2027-01-04"}, {kRight, "2027-01-05"}, {kRight, "2027-01-05"}},
                true,
                1},
        History{
            "RightOnTwoDaysLeaves", {{kWrong, "2027-01-04"}, {kRight, "2027-01-05"}, {kRight, "2027-01-07"}}, false, 0},
        History{"RightOnTheDayOfTheMissCounts",
                {{kWrong, "2027-01-04"}, {kRight, "2027-01-04"}, {kRight, "2027-01-05"}},
                false,
                0},
        History{"AMissBetweenStartsTheCountAgain",
                {{kWrong, "2027-01-04"}, {kRight, "2027-01-05"}, {kWrong, "2027-01-06"}, {kRight, "2027-01-07"}},
                true,
                1},
        History{"MissedAgainAfterLeavingComesBack",
                {{kWrong, "2027-01-04"}, {kRight, "2027-01-05"}, {kRight, "2027-01-06"}, {kWrong, "2027-02-01"}},
                true,
                0},
        History{"MissedTwiceIsOnceOnTheList", {{kWrong, "2027-01-04"}, {kWrong, "2027-01-04"}}, true, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// A child's database as the game ships it, with its list.
class ReviewFile : public ::testing::Test {
 protected:
  ReviewFile() {
    makeDatabase(file(), Content::Shipped);
    db = Connection(file(), OpenMode::ReadWrite);
  }
  std::filesystem::path file() const { return dir / "Mesarion.db"; }
  std::int64_t count(const std::string& sql) { return db.scalar(sql).value_or(-1); }

  TempDir dir;
  Connection db;
};

TEST_F(ReviewFile, AMissedQuestionJoinsWithItsPictureAndHintAndLeavesAfterTwoRightDays) {
  const data::ReviewQuestion manzanas{2, "¿Cuántas manzanas hay?", 8};
  data::recordFirstTry(db, manzanas, false, "2027-01-04");
  EXPECT_EQ(data::waitingQuestions(db), 1);
  // The bank holds this text twice, with two and with eight apples: the eight is kept.
  EXPECT_EQ(queryText(file(), "SELECT Dibujo FROM Repaso"), "manzana:8");
  EXPECT_EQ(queryText(file(), "SELECT Pista FROM Repaso"), "");

  const data::ReviewQuestion peces{2, "¿Cuántos peces hay?", 3};
  data::recordFirstTry(db, peces, false, "2027-01-04");
  EXPECT_EQ(queryText(file(), "SELECT Pista FROM Repaso WHERE Respuesta = 3"), "Cuéntalos uno por uno");
  EXPECT_EQ(data::waitingQuestions(db), 2);

  data::recordFirstTry(db, manzanas, true, "2027-01-05");
  data::recordFirstTry(db, manzanas, true, "2027-01-05");
  EXPECT_EQ(data::waitingQuestions(db), 2);
  data::recordFirstTry(db, manzanas, true, "2027-01-06");
  EXPECT_EQ(data::waitingQuestions(db), 1);
  EXPECT_EQ(count("SELECT count(*) FROM Repaso WHERE Respuesta = 8"), 0);
}

TEST_F(ReviewFile, ARightAnswerToAQuestionNotWaitingAddsNothing) {
  data::recordFirstTry(db, {1, "¿Cuántas patas tiene un perro?", 4}, true, "2027-01-04");
  EXPECT_EQ(data::waitingQuestions(db), 0);
}

TEST_F(ReviewFile, AFileWithoutTheListKeepsNoneAndCountsNone) {
  db.exec("DROP TABLE Repaso");
  EXPECT_NO_THROW(data::recordFirstTry(db, {1, "¿Cuántas patas tiene un perro?", 4}, false, "2027-01-04"));
  EXPECT_EQ(data::waitingQuestions(db), 0);
}

// The game records an answer and the list together: a first try only.
TEST_F(ReviewFile, TheAnswerRecordTakesFirstTriesToTheList) {
  db.close();
  data::GameDatabase game;
  game.openFile(file());
  data::AnswerRecord answer;
  answer.perfil = "ana";
  answer.actividad = 1;
  answer.nivel = 1;
  answer.pregunta = "¿Cuántas patas tiene un perro?";
  answer.respuesta = 4;
  answer.figura = 3;
  answer.primerIntento = false;
  game.recordAnswer(answer);
  EXPECT_EQ(queryInt(file(), "SELECT count(*) FROM Repaso"), 0) << "a second try is not a first miss";
  answer.primerIntento = true;
  game.recordAnswer(answer);
  EXPECT_EQ(queryInt(file(), "SELECT count(*) FROM Repaso"), 1);
  EXPECT_EQ(queryInt(file(), "SELECT count(*) FROM Respuestas"), 2);
}

// A list that cannot take the change leaves no answer row without it.
TEST_F(ReviewFile, AListThatRefusesTheChangeLeavesNoAnswerRow) {
  db.exec("CREATE TRIGGER refuse BEFORE INSERT ON Repaso BEGIN SELECT RAISE(ABORT, 'no'); END");
  db.close();
  data::GameDatabase game;
  game.openFile(file());
  data::AnswerRecord answer;
  answer.perfil = "ana";
  answer.actividad = 1;
  answer.pregunta = "¿Cuántas patas tiene un perro?";
  answer.respuesta = 4;
  answer.figura = 3;
  answer.primerIntento = true;
  EXPECT_ANY_THROW(game.recordAnswer(answer));
  EXPECT_EQ(queryInt(file(), "SELECT count(*) FROM Respuestas"), 0);
  EXPECT_EQ(queryInt(file(), "SELECT count(*) FROM Repaso"), 0);
  // And the file takes the next answer as before.
  answer.primerIntento = false;
  EXPECT_NO_THROW(game.recordAnswer(answer));
  EXPECT_EQ(queryInt(file(), "SELECT count(*) FROM Respuestas"), 1);
}

// What the exercise draws and says with a question, asked from its level or from the list.
TEST_F(ReviewFile, AQuestionsPictureAndHintReadTheSameFromItsLevelAndFromTheList) {
  const auto pictureAndHint = [&](const std::string& sql) {
    auto row = db.prepare(sql);
    return row.step() ? row.getString(1) + "|" + row.getString(2) : std::string("<no row>");
  };
  // Level 2 of Contar: its own hint; level 1: the activity's.
  EXPECT_EQ(pictureAndHint(data::sql::pictureAndHintOfLevel(17, 2)), "pez:3|Cuéntalos uno por uno");
  EXPECT_EQ(pictureAndHint(data::sql::pictureAndHintOfLevel(16, 2)), "manzana:2|Cuéntalas una por una");
  EXPECT_EQ(pictureAndHint(data::sql::pictureAndHintOfLevel(1, 1)), "|Piensa en las cosas que ves cada día");
  data::recordFirstTry(db, {2, "¿Cuántas manzanas hay?", 2}, false, "2027-01-04");
  data::recordFirstTry(db, {2, "¿Cuántos peces hay?", 3}, false, "2027-01-04");
  const auto first = count("SELECT min(id) FROM Repaso");
  EXPECT_EQ(pictureAndHint(data::sql::pictureAndHintOfReview(static_cast<int>(first))),
            "manzana:2|Cuéntalas una por una");
  EXPECT_EQ(pictureAndHint(data::sql::pictureAndHintOfReview(static_cast<int>(first) + 1)),
            "pez:3|Cuéntalos uno por uno");
}

TEST(ReviewDay, IsTheLocalDateOfTheMoment) {
  const std::string day = data::localDay(std::chrono::system_clock::now());
  ASSERT_EQ(day.size(), 10U);
  EXPECT_EQ(day[4], '-');
  EXPECT_EQ(day[7], '-');
}

}  // namespace
}  // namespace mesarion::testing
