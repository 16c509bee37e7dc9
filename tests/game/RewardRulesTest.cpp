#include <gtest/gtest.h>

#include "ExerciseFixture.h"

namespace mesarion::testing {
namespace {

// Replaces the levels with `total` rows, the first `starred` with one star and
// the first `perfect` of those with three.
std::string levels(int total, int starred, int perfect) {
  // The CASE tests the perfect rows first, so they lie within the starred ones: levels(4, 1, 1)
  // gives the stars 3, 0, 0, 0, and levels(100, 25, 0) gives 25 rows with one star and 75 with
  // none.
  return "DELETE FROM Niveles;"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
         std::to_string(total) +
         ") INSERT INTO Niveles (id, Actividad, Estrellas, Nivel, Estado, Record) "
         "SELECT i, 1, CASE WHEN i <= " +
         std::to_string(perfect) + " THEN 3 WHEN i <= " + std::to_string(starred) +
         " THEN 1 ELSE 0 END, i, 1, 0 FROM n;";
}

class RewardRules : public ::testing::Test {
 protected:
  // Starting here makes the controller's instance exist before the test body runs; GoogleTest
  // builds a new fixture for each test.
  explicit RewardRules(const std::string& sql = "") : x(sql) { x.start(); }
  rewards::RewardController& rules() { return *rewards::RewardController::instance; }
  std::int64_t earned(int id) { return x.query("SELECT Estado FROM RewardsUser WHERE id = " + std::to_string(id)); }
  ExerciseFixture x;
};

TEST_F(RewardRules, TheFirstEvaluationGrantsBadgeOneAndShowsIt) {
  rules().RewardControl();
  EXPECT_EQ(earned(1), 1);
  EXPECT_EQ(earned(2), 0);
  EXPECT_TRUE(x.object("PanelMedalla").shownSelf());
  // The panel shows the granted badge, though later reads of the other tiers moved on.
  EXPECT_EQ(x.object("PanelMedalla/Texto").getComponent<engine::Text>()->text(), "¡Respondiste tu primera pregunta!");
}

TEST_F(RewardRules, BadgeTwoComesWithTheThirdEvaluationOnlyOnce) {
  rules().RewardControl();
  x.f.engine->settings().set("numeroActividades", 3);
  // With the count at 3 badge 2 is due, and the same call moves the count to 4; the next call
  // leaves it there.
  rules().RewardControl();
  EXPECT_EQ(earned(2), 1);
  EXPECT_EQ(x.setting("numeroActividades"), 4);
  rules().RewardControl();
  EXPECT_EQ(x.setting("numeroActividades"), 4);
}

TEST_F(RewardRules, BadgeOneComesBeforeBadgeTwoWhenBothAreDue) {
  x.f.engine->settings().set("numeroActividades", 3);
  rules().RewardControl();
  EXPECT_EQ(earned(1), 1);
  EXPECT_EQ(earned(2), 0);
  rules().RewardControl();
  EXPECT_EQ(earned(2), 1);
}

TEST_F(RewardRules, BadgesGrantedTogetherAreShownOneAfterTheOther) {
  // A quarter of the levels starred: the first answer earns badges 1 and 4 at once.
  x.f.engine->settings().set("numeroActividades", 1);
  {
    engine::sqlite::Connection c(x.f.data / "Mesarion.db", engine::sqlite::OpenMode::ReadWrite);
    c.exec("UPDATE Niveles SET Estrellas = 1 WHERE Nivel <= (SELECT (count(*) + 3) / 4 FROM Niveles)");
  }
  rules().RewardControl();
  ASSERT_EQ(earned(1), 1);
  ASSERT_EQ(earned(4), 1);
  const auto texto = [&] { return x.object("PanelMedalla/Texto").getComponent<engine::Text>()->text(); };
  EXPECT_EQ(texto(), "¡Respondiste tu primera pregunta!");
  x.closeMedal();
  EXPECT_TRUE(x.object("PanelMedalla").shownSelf()) << "the second badge was not shown after the first";
  EXPECT_EQ(texto(), "¡Ganaste estrellas en la cuarta parte de los niveles!");
  x.closeMedal();
  EXPECT_FALSE(x.object("PanelMedalla").shownSelf());
}

TEST_F(RewardRules, AfterASettingsWipeTheThirdAnswerDoesNotShowBadgeTwoAsNewAgain) {
  rules().RewardControl();
  x.f.engine->settings().set("numeroActividades", 3);
  rules().RewardControl();
  ASSERT_EQ(earned(2), 1);
  x.closeMedal();
  x.closeMedal();
  // The settings wiped: the count starts again and reaches 3 with badge 2 already earned.
  x.f.engine->settings().set("numeroActividades", 3);
  rules().RewardControl();
  EXPECT_EQ(x.setting("numeroActividades"), 4);
  EXPECT_FALSE(x.object("PanelMedalla").shownSelf()) << "an earned badge was shown as new";
}

TEST_F(RewardRules, AQuestionsBadgeIsShownWithItsDescriptionOnlyTheFirstTime) {
  EXPECT_TRUE(rules().MedallaDePregunta(3));
  EXPECT_EQ(earned(3), 1);
  EXPECT_TRUE(x.object("PanelMedalla").shownSelf());
  EXPECT_EQ(x.object("PanelMedalla/Texto").getComponent<engine::Text>()->text(),
            x.queryText("SELECT Descripcion FROM RewardsUser WHERE id = 3"));
  x.closeMedal();
  EXPECT_FALSE(rules().MedallaDePregunta(3));
  EXPECT_FALSE(x.object("PanelMedalla").shownSelf());
  EXPECT_FALSE(rules().MedallaDePregunta(42)) << "a badge without a row";
}

struct Tier {
  const char* name;
  int total, starred, perfect;
  int expectGranted;  // badge id that must be granted, 0 for none of the tier badges
  int expectNot;
};

class RewardTiers : public ::testing::TestWithParam<Tier> {};

// 24 of 97 is 24.7 percent and counts as 24, below the quarter that badge 4 needs, where rounding
// would have granted it; 25 of 100 meets it exactly.
TEST_P(RewardTiers, GrantByTruncatedPercentages) {
  const Tier& t = GetParam();
  ExerciseFixture x(levels(t.total, t.starred, t.perfect));
  x.start();
  rewards::RewardController::instance->RewardControl();
  auto earned = [&](int id) { return x.query("SELECT Estado FROM RewardsUser WHERE id = " + std::to_string(id)); };
  if (t.expectGranted != 0) {
    EXPECT_EQ(earned(t.expectGranted), 1);
  }
  if (t.expectNot != 0) {
    EXPECT_EQ(earned(t.expectNot), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RewardTiers,
                         ::testing::Values(Tier{"TwentyFourOfNinetySevenIsBelowAQuarter", 97, 24, 0, 0, 4},
                                           Tier{"TwentyFiveOfAHundredIsAQuarter", 100, 25, 0, 4, 5},
                                           Tier{"AllStarredGivesEveryFirstOfATier", 8, 8, 0, 8, 9},
                                           Tier{"NoLevelsGiveNoTierBadge", 0, 0, 0, 1, 4}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(RewardRulesSister, OnceTheFirstOfATierIsEarnedThePerfectShareGrantsItsSister) {
  // One perfect level of four is 25 percent, and badges 1 and 4 are marked as earned beforehand,
  // so a single evaluation reaches badge 5 while badge 7 stays ungranted.
  ExerciseFixture x(levels(4, 1, 1) + "UPDATE RewardsUser SET Estado = 1 WHERE id IN (1, 4);");
  x.start();
  rewards::RewardController::instance->RewardControl();
  EXPECT_EQ(x.query("SELECT Estado FROM RewardsUser WHERE id = 5"), 1);
  EXPECT_EQ(x.query("SELECT Estado FROM RewardsUser WHERE id = 7"), 0);
}

}  // namespace
}  // namespace mesarion::testing
