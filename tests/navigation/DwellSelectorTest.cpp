#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "data/PlayerKeys.h"
#include "engine/ScriptRegistry.h"
#include "navigation/ChangeScene.h"
#include "navigation/DwellSelector.h"
#include "targets/Fill.h"
#include "navigation/ProgressBar.h"
#include "navigation/ProgressPlay.h"
#include "NavigationFixture.h"

namespace mesarion::testing {
namespace {

using ::testing::ElementsAre;
namespace keys = data::keys;

// Notes the choices stored when the scene it sits in starts.
class KeyProbe : public engine::Script {
 public:
  // Static, because the probe comes to life only with the destination scene. The values outlast a
  // test, so a test first sets the one it reads to -1.
  static inline int actividad = -1;
  static inline int nivel = -1;
  void prepare() override {
    // Reading here, as the scene starts, shows the order: a key stored after the load would not be
    // seen.
    actividad = engine().settings().get(keys::Actividad);
    nivel = engine().settings().get(keys::nivelActividad);
  }
};
MESARION_SCRIPT(KeyProbe);

// Given second to makeGame, so it has index 1 and is where "scene1" in the members' fields leads.
constexpr const char* kDestination = R"({ "name": "destino", "objects": [
  { "name": "Destino", "scripts": [ { "type": "KeyProbe" } ] } ] })";

struct Member {
  const char* name;
  const char* type;
  // Spliced in after a comma, so it holds bare JSON pairs with no comma at either end; an empty
  // string would leave a trailing comma.
  const char* fields;  // the member's own fields
};

const Member kActivity{"ActivitySelectLevels", "ActivitySelectLevels", R"("Actividad": 7, "id_scene": "scene1")"};
const Member kLevel{"GamePlay", "GamePlay", R"("nivel": 4, "id_scene": "scene1")"};
const Member kSpoken{"ProgressBar", "ProgressBar", R"("aud": "Voz")"};
// With accion false the target toggles its panel; with true it opens a scene, which has its own
// test below.
const Member kPanel{"ProgressPlay", "ProgressPlay", R"("accion": false, "Pantalla": "Panel")"};

// One target at the centre, two figures off screen, a panel and an audio source.
std::string targetScene(const Member& m, float speed) {
  return std::string(R"({ "name": "objetivo", "objects": [
    { "name": "Voz", "audio": {} },
    { "name": "Panel" },
    { "name": "Objetivo", "position": [640, 360], "size": [220, 220], "collider": { "size": [160, 160] },
      "scripts": [ { "type": ")") +
         m.type + R"(", "fields": { "LoadingBar": "Objetivo/Barra", "TextIndicator": "Objetivo/Porcentaje",
          "TextLoading": "Objetivo/Cargando", "speed": )" +
         std::to_string(speed) + ", " + m.fields + R"( } } ],
      "children": [
        { "name": "Barra", "image": { "picture": "barra", "fill": "radial", "filled": 0 } },
        { "name": "Porcentaje", "text": { "text": "" } },
        { "name": "Cargando", "active": false, "text": { "text": "Deja tu figura quieta" } } ] },
    )" + figureJson("1") +
         ", " + figureJson("2") + " ] }";
}

class DwellTest : public NavigationTest {
 protected:
  void open(const Member& m, float speed) {
    makeGame({targetScene(m, speed), kDestination});
    load(0);
  }
  navigation::DwellSelector& selector() { return script<navigation::DwellSelector>("Objetivo"); }
  const std::string& percent() { return object("Objetivo/Porcentaje").getComponent<engine::Text>()->text(); }
  float bar() { return object("Objetivo/Barra").getComponent<engine::Image>()->fill(); }
  engine::SceneObject& target() { return object("Objetivo"); }
  std::size_t completions() const { return log.count(navigation::DwellSelector::kDoneLog); }
};

// Runs the same rules on four members, so a member that overrides part of the shared filling must
// still keep them.
class FillRule : public DwellTest, public ::testing::WithParamInterface<Member> {};

// Half-second frames with no extra speed: 0.5 percent a frame.
constexpr float kHalfSecond = 0.5F;

TEST_P(FillRule, SpeedZeroCompletesAfterOneHundredSecondsOfFrames) {
  open(GetParam(), 0);
  rest("1", target());
  frames(1, kHalfSecond);  // the trigger pass reports the entry after the frame's updates
  EXPECT_TRUE(selector().filling());
  EXPECT_FLOAT_EQ(selector().amount(), 0);

  frames(100, kHalfSecond);
  EXPECT_FLOAT_EQ(selector().amount(), 50);
  EXPECT_FLOAT_EQ(bar(), 0.5F);
  frames(99, kHalfSecond);
  EXPECT_FLOAT_EQ(selector().amount(), 99.5F);
  EXPECT_EQ(percent(), "99%") << "whole numbers only";
  frames(1, kHalfSecond);  // 100 s of frame time
  EXPECT_FLOAT_EQ(selector().amount(), 100);
  EXPECT_EQ(percent(), "100%");
  EXPECT_FLOAT_EQ(bar(), 1);
  EXPECT_EQ(completions(), 0U) << "the completion runs in the following frame";

  frames(1, kHalfSecond);
  EXPECT_EQ(completions(), 1U);
  // Every completion is its own event's line too (a scene, a purchase): this one is for debugging.
  EXPECT_TRUE(log.contains(engine::LogLevel::Debug, "Cambio scena"));
}

// A step at this frame length is 1 + 1/60, about 1.0167: 98 steps make 99.63 and the 99th makes
// 100.65. The single frame before them only reports the entry.
TEST_P(FillRule, SpeedOneAtSixtyFramesPassesOneHundredInTheNinetyNinthFrame) {
  open(GetParam(), 1);
  rest("1", target());
  frames(1);
  frames(98);
  EXPECT_LT(selector().amount(), 100);
  frames(1);
  EXPECT_GE(selector().amount(), 100);
  EXPECT_EQ(completions(), 0U);
  frames(1);
  EXPECT_EQ(completions(), 1U);
}

TEST_P(FillRule, AnEnterWhileFillingDoesNotResetTheAmount) {
  open(GetParam(), 0);
  rest("1", target());
  frames(1, kHalfSecond);
  frames(10, kHalfSecond);
  ASSERT_FLOAT_EQ(selector().amount(), 5);
  rest("2", target());
  // The first frame ends with figure 2's entry and the second would show a reset: the amount would
  // be 0.5 instead of 6.
  frames(2, kHalfSecond);
  EXPECT_FLOAT_EQ(selector().amount(), 6);
  EXPECT_TRUE(selector().filling());
}

TEST_P(FillRule, TheFirstFigureToLeaveEmptiesTheBarThoughAnotherStays) {
  open(GetParam(), 0);
  rest("1", target());
  rest("2", target());
  frames(1, kHalfSecond);
  frames(20, kHalfSecond);
  ASSERT_FLOAT_EQ(selector().amount(), 10);

  takeAway("1");
  frames(1, kHalfSecond);
  EXPECT_FLOAT_EQ(selector().amount(), 0);
  EXPECT_FLOAT_EQ(bar(), 0);
  EXPECT_FALSE(selector().filling());
  frames(50, kHalfSecond);
  EXPECT_FLOAT_EQ(selector().amount(), 0) << "figure 2 is still inside but entered long ago";
  EXPECT_EQ(percent(), "") << "the percentage stayed after the figure left";

  // Coming back is a new entry: the bar starts again from 0.
  rest("1", target());
  frames(1, kHalfSecond);
  frames(2, kHalfSecond);
  EXPECT_FLOAT_EQ(selector().amount(), 1);
}

TEST_P(FillRule, ATargetShownUnderARestingFigureFillsOnlyForAFigureBroughtToIt) {
  open(GetParam(), 0);
  target().setShown(false);
  rest("1", target());
  frames(2, kHalfSecond);
  target().setShown(true);  // a panel appearing under the resting figure
  frames(10, kHalfSecond);
  EXPECT_FALSE(selector().filling());
  EXPECT_FLOAT_EQ(selector().amount(), 0);

  rest("2", target());
  frames(1, kHalfSecond);
  frames(10, kHalfSecond);
  ASSERT_FLOAT_EQ(selector().amount(), 5);
  takeAway("1");
  frames(1, kHalfSecond);
  EXPECT_TRUE(selector().filling()) << "the figure it appeared under leaves: the other's fill goes on";
  EXPECT_FLOAT_EQ(selector().amount(), 5.5F);

  // Brought back, the first figure is one like any other: its leave empties the bar.
  rest("1", target());
  frames(1, kHalfSecond);
  takeAway("1");
  frames(1, kHalfSecond);
  EXPECT_FLOAT_EQ(selector().amount(), 0);
  EXPECT_FALSE(selector().filling());
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, FillRule, ::testing::Values(kActivity, kLevel, kSpoken, kPanel), CaseName());

// Frame lengths, repeated in turn.
struct RateCase {
  const char* name;
  std::vector<float> frames;
};

class FillTime : public DwellTest, public ::testing::WithParamInterface<RateCase> {
 protected:
  // Seconds of frames that added to the bar until it was full, at the scenes' speed.
  float secondsToFill(const std::vector<float>& pattern) {
    // At 1.1 a step is 1.1 + 1/60 = 1.1167, so 90 steps are needed at 1/60 s (89 make 99.38). That
    // is 1.5 s.
    open(kPanel, 1.1F);
    rest("1", target());
    float seconds = 0;
    // Stops at full, before the frame that would complete the target. The limit on i makes a bar
    // that does not advance fail the test instead of hanging it.
    for (std::size_t i = 0; i < 10000 && selector().amount() < navigation::DwellSelector::kFull; ++i) {
      const float dt = pattern[i % pattern.size()];
      const float before = selector().amount();
      frames(1, dt);
      // Only frames that raised the amount count, which leaves out the entry frame.
      if (selector().amount() > before) seconds += dt;
    }
    return seconds;
  }
};

TEST_P(FillTime, IsTheTimeAtSixtyFramesWithinOneFrame) {
  const float atSixty = secondsToFill({targets::kReferenceFrame});
  EXPECT_NEAR(atSixty, 1.5F, 1e-4F) << "90 frames of 1/60 s, as the scenes were tuned";
  const std::vector<float>& pattern = GetParam().frames;
  // A bar can only become full at the end of a frame, so either run may overshoot by part of one.
  // The uneven pattern is allowed 1/20 s, its longest frame; the 1/144 s one is allowed 1/60 s.
  const float longest = std::max(*std::max_element(pattern.begin(), pattern.end()), targets::kReferenceFrame);
  EXPECT_NEAR(secondsToFill(pattern), atSixty, longest);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, FillTime,
    ::testing::Values(RateCase{"Thirty", {1.0F / 30}}, RateCase{"Sixty", {1.0F / 60}},
                      RateCase{"OneHundredFortyFour", {1.0F / 144}},
                      RateCase{"Uneven", {1.0F / 60, 1.0F / 30, 1.0F / 144, 1.0F / 45, 1.0F / 90, 1.0F / 20}}),
    CaseName());

TEST(FillStep, AtTheReferenceFrameIsTheSpeedPlusTheFrameAsBefore) {
  for (const float speed : {0.0F, 0.8F, 1.1F, 24.0F, 50.0F}) {
    // Compared exactly, not nearly, so that speeds already set in scenes keep their timing at this
    // frame length.
    EXPECT_EQ(targets::fillStep(speed, targets::kReferenceFrame), speed + targets::kReferenceFrame) << speed;
  }
  EXPECT_EQ(targets::fillStep(1.1F, 0), 0);
  EXPECT_EQ(targets::fillStep(1.1F, -0.5F), 0) << "a clock that went back";
  EXPECT_EQ(targets::fillStep(1.1F, std::numeric_limits<float>::quiet_NaN()), 0);
}

// The classroom's pace scales every bar alike: at pace P a bar fills in 1/P of the
// scenes' time; out-of-range and broken factors are held to what a class can use.
struct PaceCase {
  const char* name;
  float factor;
  float seconds;  // to fill a bar of the scenes' usual speed, 1.5 s at pace 1
};

class FillPace : public ::testing::TestWithParam<PaceCase> {
 protected:
  // The pace is shared by all fills and outlasts the test, so it is put back to 1 for the tests
  // that follow.
  void TearDown() override { targets::setPace(1.0F); }
};

TEST_P(FillPace, EveryBarTakesTheScenesTimeDividedByThePace) {
  targets::setPace(GetParam().factor);
  // Starts at amount 0 with speed 1.1. At pace 0.5 a step is 0.5583, so 180 steps fill it: 3 s. A
  // factor of 0.01 is held to 0.25, which gives 1.5 / 0.25 = 6 s.
  targets::Fill fill{0, 1.1F};
  int frames = 0;
  while (!fill.full() && frames < 100000) {
    fill.step(targets::kReferenceFrame);
    ++frames;
  }
  EXPECT_NEAR(static_cast<float>(frames) * targets::kReferenceFrame, GetParam().seconds, targets::kReferenceFrame);
}

INSTANTIATE_TEST_SUITE_P(
    Factors, FillPace,
    ::testing::Values(PaceCase{"AsTheScenesSay", 1.0F, 1.5F}, PaceCase{"HalfTakesTwiceAsLong", 0.5F, 3.0F},
                      PaceCase{"DoubleTakesHalf", 2.0F, 0.75F}, PaceCase{"TooSlowIsHeldToAQuarter", 0.01F, 6.0F},
                      PaceCase{"NotANumberIsTheScenes", std::numeric_limits<float>::quiet_NaN(), 1.5F}),
    CaseName());

// The bar says it is full in the frame after it reaches 100, which is when a target
// completes; an amount that is not a number never fills for ever.
TEST(Fill, StepsUntilFullThenSaysSoEveryFrame) {
  // Two steps make 100.03, yet the second still returns false: step reports whether the bar was
  // full before the call, not after it.
  targets::Fill fill{0, 50.0F};  // just over 50 a frame
  EXPECT_FALSE(fill.step(targets::kReferenceFrame));
  EXPECT_FALSE(fill.step(targets::kReferenceFrame));
  EXPECT_GE(fill.currentAmount, targets::Fill::kFull);
  EXPECT_TRUE(fill.step(targets::kReferenceFrame));
  EXPECT_TRUE(fill.step(targets::kReferenceFrame));
  EXPECT_GE(fill.share(), 1.0F);
  fill.reset();
  EXPECT_EQ(fill.currentAmount, 0);
  EXPECT_FALSE(fill.full());
  // Not a number compares false with everything, so a plain "at least 100" test would not end this
  // fill.
  targets::Fill broken{std::numeric_limits<float>::quiet_NaN(), 1.0F};
  EXPECT_TRUE(broken.step(targets::kReferenceFrame));
}

// Fast targets for the completion actions: full in the second frame.
constexpr float kFast = 50;

TEST_F(DwellTest, AnActivityTargetStoresItsActivityBeforeItsSceneLoads) {
  open(kActivity, kFast);
  KeyProbe::actividad = -1;
  rest("1", target());
  // One frame for the entry, two to fill, one to complete; the load happens at the end of that
  // fourth frame.
  frames(4);
  EXPECT_EQ(game->engine->sceneIndex(), 1);
  EXPECT_EQ(KeyProbe::actividad, 7);
  EXPECT_EQ(settings().get(keys::Actividad), 7);
  EXPECT_TRUE(log.contains(engine::LogLevel::Info, "La actividad es 7"));
  // The activity target leaves the level key alone; the level test checks the reverse.
  EXPECT_FALSE(settings().has(keys::nivelActividad));
}

TEST_F(DwellTest, ALevelTargetStoresItsLevelAndLogsTheSceneIndex) {
  open(kLevel, kFast);
  KeyProbe::nivel = -1;
  rest("1", target());
  frames(4);
  EXPECT_EQ(game->engine->sceneIndex(), 1);
  EXPECT_EQ(KeyProbe::nivel, 4);
  EXPECT_TRUE(log.contains(engine::LogLevel::Info, "Nivel de la escena: 1")) << allLines();
  EXPECT_FALSE(settings().has(keys::Actividad));
}

TEST_F(DwellTest, TheExplanationIsSpokenOncePerRestingWithTheFixedRequest) {
  open(kSpoken, kFast);
  engine::SceneObject& loading = object("Objetivo/Cargando");
  rest("1", target());
  frames(3);  // the entry, then two filling frames
  EXPECT_TRUE(loading.shownSelf()) << "the loading text shows while the bar fills";
  EXPECT_TRUE(speaker.requests().empty());

  frames(1);
  EXPECT_FALSE(loading.shownSelf());
  EXPECT_EQ(percent(), "¡Listo!");
  ASSERT_EQ(speaker.requests().size(), 1U);
  const speech::SpeakRequest r = speaker.requests()[0];
  EXPECT_EQ(r.text, navigation::kExplicacionInterfaz);
  EXPECT_EQ(r.source, object("Voz").getComponent<engine::AudioSource>());
  EXPECT_TRUE(r.speakImmediately);
  EXPECT_FLOAT_EQ(r.rate, 1);
  EXPECT_FLOAT_EQ(r.pitch, 1);
  EXPECT_FLOAT_EQ(r.volume, 1);
  EXPECT_EQ(r.outputFile, "");
  EXPECT_TRUE(r.markup);
  ASSERT_EQ(speaker.voiceQueries().size(), 1U);
  const speech::VoiceQuery q = speaker.voiceQueries()[0];
  EXPECT_EQ(q.kind, speech::VoiceQuery::Kind::Culture);
  EXPECT_EQ(q.culture, "mx");
  EXPECT_EQ(q.index, 0);
  EXPECT_EQ(q.fallbackCulture, "");
  EXPECT_TRUE(q.fuzzy);
  EXPECT_EQ(r.voice, q.answer);

  // The figure stays: the bar stays full, nothing more is said.
  frames(100);
  EXPECT_EQ(speaker.requests().size(), 1U);
  EXPECT_FALSE(selector().filling());
  EXPECT_GE(bar(), 1);
  EXPECT_EQ(percent(), "¡Listo!");
  EXPECT_EQ(completions(), 1U);

  // Taken away and rested again: heard again.
  takeAway("1");
  frames(1);
  rest("1", target());
  frames(4);
  EXPECT_EQ(speaker.requests().size(), 2U);
}

TEST_F(DwellTest, WithoutAVoiceTheExplanationWarnsAndTheTargetStillStops) {
  open(kSpoken, kFast);
  // Replaces the speaker before the bar fills, so the completion finds none.
  game->engine->services().provide<speech::Speaker>(nullptr);
  rest("1", target());
  frames(4);
  EXPECT_EQ(problems(), 1U) << allLines();
  EXPECT_FALSE(selector().filling());
}

TEST_F(DwellTest, APanelTargetTogglesItsPanelOncePerResting) {
  open(kPanel, kFast);
  engine::SceneObject& panel = object("Panel");
  rest("1", target());
  frames(4);
  EXPECT_FALSE(panel.shownSelf());
  EXPECT_EQ(percent(), "¡Listo!");

  // Staying keeps the bar full, but neither the panel is toggled nor the log written every frame.
  frames(10);
  EXPECT_FALSE(panel.shownSelf());
  EXPECT_EQ(completions(), 1U);
  EXPECT_TRUE(selector().filling());

  takeAway("1");
  frames(1);
  rest("1", target());
  frames(4);
  EXPECT_TRUE(panel.shownSelf());
}

struct ToggleCase {
  const char* name;
  bool parentActive;
  bool panelActive;
  // Differs from the opposite of panelActive when the parent is hidden, since the toggle goes by
  // whether the panel can be seen.
  bool afterOne;  // the panel's own flag after one call
};

class PanelToggle : public DwellTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(PanelToggle, TwoCallsReturnThePanelToItsFirstState) {
  makeGame({R"({ "objects": [
    { "name": "Padre", "children": [ { "name": "Pantalla" } ] },
    { "name": "Control", "scripts": [ { "type": "ProgressPlay", "fields": { "accion": false, "Pantalla": "Padre/Pantalla" } } ] } ] })"});
  load(0);
  object("Padre").setShown(GetParam().parentActive);
  engine::SceneObject& pantalla = object("Padre/Pantalla");
  pantalla.setShown(GetParam().panelActive);
  auto& control = script<navigation::ProgressPlay>("Control");
  control.sceneChange();
  EXPECT_EQ(pantalla.shownSelf(), GetParam().afterOne);
  control.sceneChange();
  EXPECT_EQ(pantalla.shownSelf(), GetParam().panelActive);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PanelToggle,
    ::testing::Values(ToggleCase{"ShownIsHidden", true, true, false}, ToggleCase{"HiddenIsShown", true, false, true},
                      // Not showing because a parent is hidden: it is shown (its own flag stays on).
                      ToggleCase{"UnderAHiddenParentIsShown", false, true, true}),
    CaseName());

TEST_F(DwellTest, AScenePlayTargetOpensItsSceneWithoutABareTrueInTheLog) {
  open({"ProgressPlayScene", "ProgressPlay", R"("accion": true, "id_scene": "scene1")"}, kFast);
  rest("1", target());
  frames(4);
  EXPECT_EQ(game->engine->sceneIndex(), 1);
  EXPECT_EQ(log.count("True"), 0U);
  EXPECT_TRUE(log.contains(engine::LogLevel::Info, "Escena 1")) << allLines();
}

TEST_F(DwellTest, AControlBoundToChangeSceneOpensItsScene) {
  makeGame({R"({ "objects": [
    { "name": "Menu", "position": [100, 100], "size": [80, 80],
      "button": { "onClick": [ { "target": "Menu", "script": "ChangeScene", "method": "sceneChange" } ] },
      "scripts": [ { "type": "ChangeScene", "fields": { "id_scene": "scene1" } } ] } ] })",
            kDestination});
  load(0);
  ASSERT_TRUE(click(object("Menu")));
  EXPECT_EQ(game->engine->sceneIndex(), 0) << "the load waits for the end of the frame";
  frames(1);
  EXPECT_EQ(game->engine->sceneIndex(), 1);
}

}  // namespace
}  // namespace mesarion::testing

namespace mesarion::testing {
namespace {

class ClickCounter : public engine::Script {
 public:
  int clicks = 0;
  void Contar() { ++clicks; }
};
// The operation's name is what the button's "method" field refers to.
MESARION_SCRIPT(ClickCounter, operation("Contar", &ClickCounter::Contar));

class RestToClick : public NavigationTest {
 protected:
  void SetUp() override {
    makeGame({std::string(R"({ "name": "boton", "objects": [
      { "name": "Control", "position": [640, 360], "size": [90, 90], "collider": { "size": [90, 90] },
        "button": { "onClick": [ { "target": "Control", "script": "ClickCounter", "method": "Contar" } ] },
        "scripts": [ { "type": "ClickCounter" },
                     { "type": "PulsarAlReposar", "fields": { "LoadingBar": "Control/Barra", "speed": 24 } } ],
        "children": [ { "name": "Barra", "image": { "picture": "barra", "fill": "radial", "filled": 0 } } ] },
      )") + figureJson("1") +
              " ] }"});
    load(0);
  }
  int clicks() { return script<ClickCounter>("Control").clicks; }
};

TEST_F(RestToClick, ARestingFigureUsesTheControlOncePerResting) {
  rest("1", object("Control"));
  // At 24.02 a step, four steps make 96.07 and the fifth passes 100; eight frames leave room for
  // the entry before and the click after.
  frames(8);
  EXPECT_EQ(clicks(), 1);
  // Long enough for further fills of five steps, so a bar that started again under the figure
  // would show up as more clicks.
  frames(20);
  EXPECT_EQ(clicks(), 1) << "a figure that stays must not click again";
  takeAway("1");
  frames(1);
  rest("1", object("Control"));
  frames(8);
  EXPECT_EQ(clicks(), 2);
}

TEST_F(RestToClick, ADisabledControlIsNotUsed) {
  object("Control").getComponent<engine::Button>()->setEnabled(false);
  rest("1", object("Control"));
  // The same eight frames produce a click in the test above, so zero here comes from the disabled
  // button and not from stopping too early.
  frames(8);
  EXPECT_EQ(clicks(), 0);
}

}  // namespace
}  // namespace mesarion::testing
