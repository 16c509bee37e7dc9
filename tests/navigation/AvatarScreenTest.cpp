#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "data/PlayerKeys.h"
#include "navigation/ControlAvatar.h"
#include "NavigationFixture.h"

namespace mesarion::testing {
namespace {

namespace keys = data::keys;

// The avatar screen with four badge objects and four avatar objects, all shown at
// first so that hiding them can be seen. `extra` adds objects; `onOpen` binds the
// money and avatar operations to a control pressed when the scene starts.
std::string avatarScene(const std::string& badges = "[]", bool onOpen = false) {
  std::string scene = R"({ "name": "avatar", "objects": [
    { "name": "Datos", "scripts": [ { "type": "ComandoDB" } ] },
    { "name": "Pantalla", "scripts": [ { "type": "ControlAvatar", "fields": {
        "badges": )" + badges +
                      R"(,
        "badgesUser": [ "Insignias/I1", "Insignias/I2", "Insignias/I3", "Insignias/I4" ],
        "textMoney": "Dinero", "barraProgreso": "Barra", "sliderText": "Leyenda", "avatarImage": "Avatar",
        "avatarAnimacion": [ "Avatares/A1", "Avatares/A2", "Avatares/A3", "Avatares/A4" ],
        "rangoAvatar": "Rango" } } ] },
    { "name": "Insignias", "children": [
        { "name": "I1", "active": false }, { "name": "I2", "active": false },
        { "name": "I3", "active": false }, { "name": "I4", "active": false } ] },
    { "name": "Dinero", "text": { "text": "?" } },
    { "name": "Barra", "slider": { "min": 0, "max": 1 } },
    { "name": "Leyenda", "text": { "text": "" } },
    { "name": "Avatar", "image": { "picture": "avatar-1" } },
    { "name": "Avatares", "children": [
        { "name": "A1" }, { "name": "A2" }, { "name": "A3" }, { "name": "A4" } ] },
    { "name": "Rango", "text": { "text": "Rango" } })";
  if (onOpen) {
    scene += R"(,
    { "name": "Mostrar", "button": { "onClick": [
        { "target": "Pantalla", "script": "ControlAvatar", "method": "ActualizarDinero" },
        { "target": "Pantalla", "script": "ControlAvatar", "method": "MostrarAvatar" } ] },
      "scripts": [ { "type": "PulsarAlIniciar", "fields": { "boton": "Mostrar" } } ] })";
  }
  return scene + " ] }";
}

// `total` levels of activity 1, the first `starred` of them with one star.
std::string levels(int total, int starred) {
  // The recursive query starts from a row holding 1 whatever the limit is, so a total of zero
  // would still insert one level. An empty table therefore needs no statement at all.
  if (total == 0) return "";
  // For example, levels(3, 1) inserts levels 1, 2 and 3 with 1, 0 and 0 stars.
  return "INSERT INTO Niveles (Actividad, Estrellas, Nivel, Estado) "
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
         std::to_string(total) + ") SELECT 1, CASE WHEN i <= " + std::to_string(starred) +
         " THEN 1 ELSE 0 END, i, 1 FROM n;";
}

// RewardsUser rows: (id, Imagen, Estado) with a name and description.
std::string badgeRows(const std::string& values) {
  return "INSERT INTO RewardsUser (id, Nombre, Descripcion, Imagen, Estado) SELECT column1, 'n', 'd', column2, "
         "column3 FROM (VALUES " +
         values + ");";
}

class AvatarScreen : public NavigationTest {
 protected:
  void open(const std::string& rows, const std::string& badges = "[]") {
    makeGame({avatarScene(badges)}, rows);
    load(0);
  }
  navigation::ControlAvatar& control() { return script<navigation::ControlAvatar>("Pantalla"); }
  std::string text(const std::string& path) { return object(path).getComponent<engine::Text>()->text(); }
  std::string shownBadges() {
    std::string shown;
    for (const auto& b : object("Insignias").children()) shown += b->shownSelf() ? "1" : "0";
    return shown;
  }
  std::string shownAvatars() {
    std::string shown;
    for (const auto& a : object("Avatares").children()) shown += a->shownSelf() ? "1" : "0";
    return shown;
  }
  bool defaultAvatarShown() { return object("Avatar").getComponent<engine::Image>()->enabled(); }
};

// `percent` is on a scale of 0 to 100, and is the whole share expected after truncation.
struct Progress {
  const char* name;
  int total;
  int starred;
  float percent;
  const char* caption;
  const char* rank;
};

// AvatarScreen already brings the test base class, so the parameter is added through
// WithParamInterface instead of TestWithParam.
class AvatarProgress : public AvatarScreen, public ::testing::WithParamInterface<Progress> {};

TEST_P(AvatarProgress, ShowsTheShareOfStarredLevelsAndItsRank) {
  const Progress& p = GetParam();
  open(levels(p.total, p.starred));
  EXPECT_FLOAT_EQ(control().progress(), p.percent);
  // The bar runs from 0 to 1 while progress() runs from 0 to 100, hence the factor.
  EXPECT_FLOAT_EQ(object("Barra").getComponent<engine::Slider>()->value(), p.percent * 0.01F);
  EXPECT_EQ(text("Leyenda"), p.caption);
  EXPECT_EQ(text("Rango"), p.rank);
  // With no levels there is no total to take a share of; the screen shows zero and warns.
  if (p.total == 0) {
    EXPECT_TRUE(log.contains(engine::LogLevel::Warning, "Niveles has no rows")) << allLines();
  } else {
    EXPECT_EQ(problems(), 0U) << allLines();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, AvatarProgress,
                         ::testing::Values(Progress{"TenOfFortyIsAQuarter", 40, 10, 25, "Progreso: 25%", "Aprendiz"},
                                           Progress{"NoneStarredIsNovato", 15, 0, 0, "Progreso: 0%", "Novato"},
                                           Progress{"OneOfTenIsTen", 10, 1, 10, "Progreso: 10%", "Novato"},
                                           Progress{"OneOfThreeTruncatesToThirtyThree", 3, 1, 33, "Progreso: 33%",
                                                    "Principiante"},
                                           Progress{"SevenOfNineIsSeventySeven", 9, 7, 77, "Progreso: 77%", "Superior"},
                                           Progress{"FourOfFiveIsSuperior", 5, 4, 80, "Progreso: 80%", "Superior"},
                                           Progress{"AllStarredIsMaestro", 15, 15, 100, "Progreso: 100%", "Maestro"},
                                           Progress{"AnEmptyTableIsZero", 0, 0, 0, "Progreso: 0%", "Novato"}),
                         CaseName());

// The caption reads the slider back: every whole share must come back whole,
// though p x 0.01 x 100 in floats is not always p.
TEST(ProgressCaption, EveryWholeShareReadsBackWhole) {
  engine::Slider slider;
  for (int p = 0; p <= 100; ++p) {
    slider.setValue(static_cast<float>(p) * 0.01F);
    EXPECT_EQ(navigation::generalNumber(slider.value() * 100.0F, 6), std::to_string(p));
  }
  // A real fraction must survive, so the whole numbers above cannot come from simply rounding to
  // an integer.
  EXPECT_EQ(navigation::generalNumber(12.5F, 6), "12.5");
}

struct Rung {
  const char* name;
  float exp;
  const char* rank;
};

class RankLadder : public AvatarScreen, public ::testing::WithParamInterface<Rung> {};

// Opening with no starred level already writes Novato. The text is replaced by "antes" first, so a
// call that writes nothing cannot pass as one that chose Novato.
TEST_P(RankLadder, GivesTheHighestRankWhoseThresholdWasPassed) {
  open(levels(1, 0));
  object("Rango").getComponent<engine::Text>()->setText("antes");
  control().RangodelAvatar(GetParam().exp);
  EXPECT_EQ(text("Rango"), GetParam().rank);
}

INSTANTIATE_TEST_SUITE_P(Cases, RankLadder,
                         ::testing::Values(Rung{"Zero", 0, "Novato"}, Rung{"Ten", 10, "Novato"},
                                           Rung{"JustAboveTen", 10.5F, "Aprendiz"}, Rung{"TwentyFive", 25, "Aprendiz"},
                                           Rung{"JustAboveTwentyFive", 25.5F, "Principiante"},
                                           Rung{"Fifty", 50, "Principiante"}, Rung{"FiftyOne", 51, "Superior"},
                                           Rung{"SeventyFive", 75, "Superior"}, Rung{"SeventySix", 76, "Superior"},
                                           Rung{"NinetyNine", 99, "Superior"}, Rung{"JustBelowAll", 99.9F, "Superior"},
                                           Rung{"Hundred", 100, "Maestro"},
                                           // Not a share of levels: the text is left as it was.
                                           Rung{"AboveHundred", 101, "antes"}),
                         CaseName());

struct Money {
  const char* name;
  // Empty means the key is never written, which must look different from a stored balance of 0.
  std::optional<int> stored;
  const char* shown;
};

class AvatarMoney : public AvatarScreen, public ::testing::WithParamInterface<Money> {};

TEST_P(AvatarMoney, ShowsTheBalanceOrThreeZerosWithoutTheKey) {
  open(levels(1, 0));
  // The balance is stored after the screen has opened, so the call has to read the setting at that
  // moment.
  if (GetParam().stored) settings().set(keys::DineroUsuario, *GetParam().stored);
  control().ActualizarDinero();
  EXPECT_EQ(text("Dinero"), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, AvatarMoney,
                         ::testing::Values(Money{"NoKey", std::nullopt, "000"}, Money{"Zero", 0, "0"},
                                           Money{"Some", 150, "150"}),
                         CaseName());

struct AvatarChoice {
  const char* name;
  // Counts from zero, unlike the badge numbers: 2 selects the third avatar.
  std::optional<int> stored;
  const char* avatars;  // which avatar objects show afterwards
  bool defaultShown;
  bool error;
};

class AvatarShown : public AvatarScreen, public ::testing::WithParamInterface<AvatarChoice> {};

// The avatar objects, the default picture and the number of problems are checked together, so a
// rejected number must leave the screen untouched as well as log an error.
TEST_P(AvatarShown, ShowsTheAppliedAvatarAndHidesTheOthers) {
  open(levels(1, 0));
  if (GetParam().stored) settings().set(keys::idAvatar, *GetParam().stored);
  control().MostrarAvatar();
  EXPECT_EQ(shownAvatars(), GetParam().avatars);
  EXPECT_EQ(defaultAvatarShown(), GetParam().defaultShown);
  EXPECT_EQ(problems(), GetParam().error ? 1U : 0U) << allLines();
}

// With four avatars the valid numbers are 0 to 3, so 4 and -1 test both sides of the range. "1111"
// with the default picture still shown is the state the scene starts in.
INSTANTIATE_TEST_SUITE_P(Cases, AvatarShown,
                         ::testing::Values(AvatarChoice{"TwoShowsTheThird", 2, "0010", false, false},
                                           AvatarChoice{"ZeroShowsTheFirst", 0, "1000", false, false},
                                           AvatarChoice{"NoKeyChangesNothing", std::nullopt, "1111", true, false},
                                           // Numbers without an avatar object keep the default picture.
                                           AvatarChoice{"BeyondTheAvatarsIsAnError", 4, "1111", true, true},
                                           AvatarChoice{"NegativeIsAnError", -1, "1111", true, true}),
                         CaseName());

// Badges 1 and 3 are earned in the table and badge 4 comes from the scene's own list. Badge 2 has
// a row but Estado 0, so it stays hidden.
TEST_F(AvatarScreen, ShowsTheEarnedBadgesAndTheListedOnes) {
  open(levels(1, 0) + badgeRows("(1, 1, 1), (2, 2, 0), (3, 3, 1)"), "[4]");
  EXPECT_EQ(shownBadges(), "1011");
  EXPECT_EQ(problems(), 0U) << allLines();
}

// Badge numbers start at 1, so 0 and 5 from the rows and 9 and -3 from the list make the four
// problems. The valid 2 comes after the bad rows and must still be shown.
TEST_F(AvatarScreen, BadgeNumbersWithoutAnObjectAreErrorsAndSkipped) {
  open(levels(1, 0) + badgeRows("(1, 0, 1), (2, 5, 1), (3, 2, 1)"), "[9, -3]");
  EXPECT_EQ(shownBadges(), "0100");
  EXPECT_EQ(problems(), 4U) << allLines();
  EXPECT_TRUE(log.contains(engine::LogLevel::Error, "La insignia 5 no existe")) << allLines();
}

// The bad row comes first, to prove that reading goes on to the next one. Its message is at Info
// level and does not count as a problem.
TEST_F(AvatarScreen, AnUnreadableBadgeRowIsLoggedAndSkipped) {
  open(levels(1, 0) + badgeRows("(1, 'x', 1), (2, 2, 1)"));
  EXPECT_EQ(shownBadges(), "0100");
  EXPECT_TRUE(log.contains(engine::LogLevel::Info, "cannot be read")) << allLines();
  EXPECT_EQ(problems(), 0U) << allLines();
}

// Calls makeGame and load itself instead of open(), because the settings must be stored after the
// game exists but before the scene starts and presses the button.
TEST_F(AvatarScreen, AControlPressedOnArrivalShowsTheMoneyAndTheAvatar) {
  makeGame({avatarScene("[]", true)}, levels(4, 1));
  settings().set(keys::DineroUsuario, 250);
  settings().set(keys::idAvatar, 1);
  load(0);
  EXPECT_EQ(text("Dinero"), "250");
  EXPECT_EQ(shownAvatars(), "0100");
  EXPECT_FALSE(defaultAvatarShown());
  EXPECT_EQ(text("Leyenda"), "Progreso: 25%");
}

}  // namespace
}  // namespace mesarion::testing
