// The table's tracker as it really behaves, on the real scenes: some trackers send
// nothing while nothing moves, a hand passing over a figure hides its marker for a
// moment, and a tracker's estimate of a still marker trembles by a few pixels. None
// of it may keep a resting figure from filling its ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "data/PlayerKeys.h"
#include "engine/Collider.h"
#include "engine/Widgets.h"
#include "game/GameController.h"
#include "targets/Fill.h"
#include "TableFixture.h"

namespace mesarion::testing {
namespace {

namespace keys = data::keys;
namespace fs = std::filesystem;

class QuietTracker : public TableFixture {
 public:
  ~QuietTracker() override { targets::setPace(1.0F); }

  // Opens the exercise on level 1, past the first run's instruction, until the
  // figures are shown.
  void startExercise() {
    engine->settings().set(keys::PrimerIngreso, 1);
    engine->settings().set(keys::nivelActividad, 1);
    engine->loadSceneNow(kExercise);
    ASSERT_TRUE(runUntil([&] { return shown("CajaFiguras"); }, kQuestionFrames)) << logText(log);
    ASSERT_NE(game::GameController::instance, nullptr);
    answer = game::GameController::instance->Respuesta;
    ASSERT_GE(answer, 1);
    ASSERT_LE(answer, 9);
  }
  // Answers judged so far.
  std::int64_t evaluations() const { return stored(keys::numeroActividades); }
  float ring() { return object("Circulo/Barra").getComponent<engine::Image>()->fill(); }
  engine::Vec2 centre() {
    const engine::Vec3 p = object("Circulo").worldPosition();
    return {p.x, p.y};
  }
  bool figureOnTable(int figure) {
    const auto* box = object(std::to_string(figure)).getComponent<engine::Collider>();
    return box != nullptr && box->enabled();
  }
  // Runs frames until the answer is judged, at most `maxFrames`; fails if the ring
  // empties on the way once it has begun to fill.
  ::testing::AssertionResult judgedWithoutARestart(int maxFrames) {
    bool begun = false;
    for (int i = 0; i < maxFrames; ++i) {
      frame();
      if (evaluations() > 0) return ::testing::AssertionSuccess();
      if (ring() > 0) begun = true;
      if (begun && ring() == 0) return ::testing::AssertionFailure() << "the ring emptied after " << i << " frames";
    }
    return ::testing::AssertionFailure() << "not judged in " << maxFrames << " frames; ring at " << ring();
  }

  // The frames a ring of the exercise takes at pace 1, and a few to spare.
  static constexpr int kRingFrames = 125;
  int answer = 0;
};

// A tracker that speaks only when something changes: one frame as the figure is put
// down, then silence. The figure is judged at any pace the game can be set to.
class QuietSenderAtPace : public QuietTracker, public ::testing::WithParamInterface<float> {};

TEST_P(QuietSenderAtPace, TheAnswerOfASilentSenderIsJudged) {
  targets::setPace(GetParam());
  sending = Sending::OnlyOnChange;
  startExercise();
  restFigureOn("Circulo", answer);
  const int frames = static_cast<int>(static_cast<float>(kRingFrames) / GetParam()) + 10;
  EXPECT_TRUE(judgedWithoutARestart(frames));
  EXPECT_TRUE(figureOnTable(answer));
}

TEST_P(QuietSenderAtPace, AMenuTargetOfASilentSenderLeavesTheMenu) {
  targets::setPace(GetParam());
  sending = Sending::OnlyOnChange;
  engine->loadSceneNow(kMenu);
  frame();
  restFigureOn("Jugar", 1);
  EXPECT_TRUE(waitForScene(kChoice, static_cast<int>(static_cast<float>(kDwellFrames) / GetParam())));
}

INSTANTIATE_TEST_SUITE_P(Paces, QuietSenderAtPace, ::testing::Values(1.0F, 0.5F, targets::kMinPace),
                         [](const auto& c) { return "Pace" + std::to_string(static_cast<int>(c.param * 100)); });

// A tracker that has stopped (crashed, unplugged) sends nothing ever again: its
// figures stay for the slowest ring and a margin, then go.
TEST_F(QuietTracker, ACrashedSendersFiguresGoAfterTheSilence) {
  sending = Sending::OnlyOnChange;
  engine->loadSceneNow(kMenu);
  frame();
  restFigureAt({300, 200}, 1);
  const auto putDown = now();
  frame();
  ASSERT_TRUE(figureOnTable(1));
  const auto silence = tuio::TuioClient::kSilentSenderTimeout;
  while (now() - putDown < silence - std::chrono::milliseconds(100)) frame();
  EXPECT_TRUE(figureOnTable(1)) << "a still figure went while its sender was quiet";
  // Gone from the client at the timeout; on screen after the moment a hidden marker is held.
  frames(static_cast<int>(0.2F * kFramesPerSecond) + kLiftFrames);
  EXPECT_FALSE(figureOnTable(1)) << "a stopped tracker's figure stayed";
}

// The slowest ring the shipped scenes can draw, at the slowest pace, ends well
// before a quiet sender counts as stopped.
TEST(QuietTrackerTimeout, OutlastsTheSlowestRingOfEveryScene) {
  float slowest = 0;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(MESARION_BUILD_ASSETS) / "scenes")) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    const nlohmann::json scene = nlohmann::json::parse(in);
    const auto visit = [&](const auto& self, const nlohmann::json& j) -> void {
      if (j.is_object()) {
        if (const auto s = j.find("speed"); s != j.end() && s->is_number()) {
          // A ring's time: each reference frame adds speed and one percent a second.
          const float perSecond = (s->get<float>() / targets::kReferenceFrame + 1.0F) * targets::kMinPace;
          slowest = std::max(slowest, targets::Fill::kFull / perSecond);
        }
        for (const auto& [key, value] : j.items()) self(self, value);
      } else if (j.is_array()) {
        for (const auto& value : j) self(self, value);
      }
    };
    visit(visit, scene);
  }
  ASSERT_GT(slowest, 0);
  const float named = std::chrono::duration<float>(tuio::TuioClient::kSlowestRing).count();
  const float timeout = std::chrono::duration<float>(tuio::TuioClient::kSilentSenderTimeout).count();
  EXPECT_LE(slowest, named) << "a scene has a slower ring than the client allows for";
  EXPECT_GE(timeout - slowest, 1.5F) << "too little margin between the slowest ring and the silence";
}

// A hand passes over the resting answer: its marker is missing for a while, then
// seen again where it was.
struct Occlusion {
  const char* name;
  TableFixture::Sending sending;
  int missingFrames;
  bool newSession;
  bool keepsTheRing;
};

class HiddenMarker : public QuietTracker, public ::testing::WithParamInterface<Occlusion> {};

TEST_P(HiddenMarker, KeepsTheRingOnlyForAMoment) {
  const Occlusion& c = GetParam();
  sending = c.sending;
  startExercise();
  restFigureOn("Circulo", answer);
  frames(kRingFrames * 2 / 3);
  const float before = ring();
  ASSERT_GT(before, 0.5F);
  coverFigure(answer);
  bool emptied = false;
  for (int i = 0; i < c.missingFrames; ++i) {
    frame();
    emptied = emptied || ring() == 0;
  }
  uncoverFigure(answer, c.newSession);
  if (c.keepsTheRing) {
    EXPECT_FALSE(emptied) << "the ring emptied under a passing hand";
    EXPECT_TRUE(judgedWithoutARestart(kRingFrames / 2)) << "the ring started over";
  } else {
    EXPECT_TRUE(emptied) << "a figure gone for longer was still held";
    frames(kRingFrames / 2);
    EXPECT_EQ(evaluations(), 0) << "a figure put down again went on with the old ring";
    EXPECT_TRUE(judgedWithoutARestart(kRingFrames));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HiddenMarker,
    ::testing::Values(Occlusion{"For200msInItsSession", TableFixture::Sending::EveryFrame, 12, false, true},
                      Occlusion{"For200msInANewSession", TableFixture::Sending::EveryFrame, 12, true, true},
                      Occlusion{"For200msByAQuietTracker", TableFixture::Sending::OnlyOnChange, 12, true, true},
                      Occlusion{"For400msIsLifted", TableFixture::Sending::EveryFrame, 24, false, false}),
    [](const auto& c) { return std::string(c.param.name); });

// A figure back from under the hand somewhere else was lifted and put down there.
TEST_F(QuietTracker, AMarkerBackElsewhereIsPutDownAgain) {
  startExercise();
  restFigureOn("Circulo", answer);
  frames(kRingFrames * 2 / 3);
  coverFigure(answer);
  frames(6);
  const engine::Vec2 c = centre();
  restFigureAt({c.x + 100, c.y}, answer);
  uncoverFigure(answer);
  bool emptied = false;
  for (int i = 0; i < 3; ++i) {
    frame();
    emptied = emptied || ring() == 0;
  }
  EXPECT_TRUE(emptied) << "a figure put down elsewhere went on with the old ring";
  EXPECT_TRUE(judgedWithoutARestart(kRingFrames));
}

// Where on the circle a figure rests: offsets from its centre, in pixels.
struct Spot {
  const char* name;
  engine::Vec2 offset;
};

class OnTheDrawnCircle : public QuietTracker, public ::testing::WithParamInterface<Spot> {};

// On the drawn ring, beyond the square that counted before (220 px across, so a
// figure's 60 px box reached it only within 140 px of the centre).
TEST_P(OnTheDrawnCircle, AFigureOnTheRimFillsIt) {
  startExercise();
  const engine::Vec2 c = centre();
  restFigureAt({c.x + GetParam().offset.x, c.y + GetParam().offset.y}, answer);
  EXPECT_TRUE(judgedWithoutARestart(kRingFrames + 5));
}

INSTANTIATE_TEST_SUITE_P(Spots, OnTheDrawnCircle,
                         ::testing::Values(Spot{"Right", {150, 0}}, Spot{"Left", {-150, 0}}, Spot{"Above", {0, 150}},
                                           Spot{"Below", {0, -150}}, Spot{"Diagonal", {110, -110}}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(QuietTracker, AFigureOutsideTheDrawnCircleDoesNotFillIt) {
  startExercise();
  const engine::Vec2 c = centre();
  // Its 60 px box clear of the circle's 160 px radius, the box's corner too.
  restFigureAt({c.x + 160 + 30 + 2, c.y}, answer);
  frames(kRingFrames * 2);
  restFigureAt({c.x + 150, c.y + 150}, answer);
  frames(kRingFrames * 2);
  EXPECT_EQ(evaluations(), 0);
  EXPECT_EQ(ring(), 0);
}

// A still figure at the very edge, its tracker's estimate trembling by ±3 px each
// frame: in and out of the circle by turns, it must not empty the ring every time.
class TremblingAtTheEdge : public QuietTracker, public ::testing::WithParamInterface<Spot> {};

TEST_P(TremblingAtTheEdge, DoesNotRestartTheRing) {
  startExercise();
  const engine::Vec2 c = centre();
  // Where the figure's box (60 px) just meets the circle (160 px radius).
  const engine::Vec2 edge = GetParam().offset;
  const float length = std::hypot(edge.x, edge.y);
  const engine::Vec2 along{edge.x / length, edge.y / length};
  bool begun = false;
  for (int i = 0; i < kRingFrames * 2 && evaluations() == 0; ++i) {
    const float jitter = (i % 2 == 0) ? -3.0F : 3.0F;
    restFigureAt({c.x + edge.x + along.x * jitter, c.y + edge.y + along.y * jitter}, answer);
    frame();
    if (ring() > 0) begun = true;
    ASSERT_FALSE(begun && ring() == 0 && evaluations() == 0) << "the ring emptied after " << i << " frames";
  }
  EXPECT_EQ(evaluations(), 1);
}

INSTANTIATE_TEST_SUITE_P(Edges, TremblingAtTheEdge,
                         ::testing::Values(Spot{"Right", {160 + 30, 0}}, Spot{"Below", {0, -(160 + 30)}}),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace mesarion::testing
