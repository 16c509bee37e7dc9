// The game as it runs on a table: the real scenes, art and packaged database of
// the build, a fresh data folder, and figures moved by TUIO frames as a tracker
// would send them, through the figures' own fiducial controllers. Frames are of
// a fixed 1/60 s.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "TuioTestSupport.h"
#include "engine/Engine.h"
#include "engine/Scene.h"
#include "engine/Widgets.h"
#include "speech/RecordingSpeaker.h"
#include "support/DataFiles.h"
#include "support/TempDir.h"
#include "tracking/FiducialController.h"
#include "tracking/TuioManager.h"
#include "tuio/TuioClient.h"
#include "NavigationFixture.h"

namespace mesarion::testing {

// The indices of the scene list the build packages.
inline constexpr int kMenu = 0;
inline constexpr int kMap = 1;
inline constexpr int kAvatarScreen = 2;
inline constexpr int kExercise = 3;
inline constexpr int kStore = 4;
inline constexpr int kReset = 5;
inline constexpr int kProfiles = 6;
inline constexpr int kChoice = 7;

class TableFixture : public ::testing::Test {
 public:
  static constexpr float kFrame = 1.0F / 60.0F;
  static constexpr int kFramesPerSecond = 60;
  // A target fills in about 1.5 s; a scene change follows at the end of that frame.
  static constexpr int kDwellFrames = 3 * kFramesPerSecond;
  // An answer in the circle: its ring, then about 1.5 s of telling it before any panel shows.
  static constexpr int kAnswerFrames = kDwellFrames + 2 * kFramesPerSecond;
  // Instruction, question and the pause before the figures appear, with room to spare.
  static constexpr int kQuestionFrames = 10 * kFramesPerSecond;
  static constexpr float kSpeechSeconds = 1.0F;
  // Frames of a figure's marker gone before the game takes it as lifted.
  static constexpr int kLiftFrames =
      static_cast<int>(tracking::FiducialController::kOcclusionHoldSeconds * kFramesPerSecond) + 1;

  TableFixture() {
    CorvelleLibrary::TuioManager::Instance().TuioPort(0);
    speaker.setEstimate(kSpeechSeconds);
    engine =
        std::make_unique<engine::Engine>(engine::Platform(MESARION_BUILD_ASSETS, data.path()),
                                         std::make_unique<engine::Settings>(data / engine::Settings::kFileName), audio);
    engine->services().provide<speech::Speaker>(&speaker);
    engine->loadSceneList();
  }
  ~TableFixture() override {
    engine.reset();
    CorvelleLibrary::TuioManager::DestroyInstance();
  }

  engine::Scene& scene() { return *engine->scene(); }
  engine::SceneObject& object(const std::string& path) {
    engine::SceneObject* o = scene().find(path);
    if (o == nullptr) {
      throw std::runtime_error("no object at " + path + " in scene " + std::to_string(engine->sceneIndex()));
    }
    return *o;
  }
  std::string text(const std::string& path) {
    auto* widget = object(path).findInChildren<engine::Text>();
    if (widget == nullptr) throw std::runtime_error("no text at " + path);
    return widget->text();
  }
  bool shown(const std::string& path) { return object(path).shownOnScreen(); }

  // The figure stands on the table at the centre of `target`: canvas (x, y) with
  // y up is table (x / width, 1 - y / height). Each figure keeps its session
  // while it stays, so resting it elsewhere slides it there; put down again after
  // a lift, it is a new one.
  void restFigureAt(engine::Vec2 p, int figure = 1) {
    auto [it, added] = onTable_.try_emplace(figure);
    if (added) it->second.session = nextSession_++;
    it->second.x = p.x / engine::Engine::kCanvasWidth;
    it->second.y = 1.0F - p.y / engine::Engine::kCanvasHeight;
  }
  void restFigureOn(const engine::SceneObject& target, int figure = 1) {
    const engine::Vec3 p = target.worldPosition();
    restFigureAt({p.x, p.y}, figure);
  }
  void restFigureOn(const std::string& path, int figure = 1) { restFigureOn(object(path), figure); }
  // Turns a figure standing on the table to `radians`, as a tracker reports it.
  void turnFigure(int figure, float radians) {
    if (auto it = onTable_.find(figure); it != onTable_.end()) it->second.angle = radians;
  }
  // A figure lifted off the table, and the frames in which the game still holds it
  // in case its marker was only hidden for a moment: once they have run, the game
  // has seen it go.
  void liftFigure(int figure) {
    onTable_.erase(figure);
    frames(kLiftFrames);
  }
  void liftFigures() {
    onTable_.clear();
    frames(kLiftFrames);
  }

  // The figure stays on the table, but the tracker cannot see it (a hand over it):
  // its marker is missing from the frames until it is uncovered, then seen again
  // where it was, in its session or, as some trackers give it, a new one.
  void coverFigure(int figure) {
    if (auto it = onTable_.find(figure); it != onTable_.end()) it->second.covered = true;
  }
  void uncoverFigure(int figure, bool newSession = false) {
    auto it = onTable_.find(figure);
    if (it == onTable_.end()) return;
    it->second.covered = false;
    if (newSession) it->second.session = nextSession_++;
  }

  // How the tracker sends: a frame every game frame, or only when what it sees has
  // changed, as some trackers do. Those frames come as packets from an address of
  // their own, stamped with the fixture's clock (one frame's time a frame, an hour
  // ahead of the real one so the client's own look for silence never meets them),
  // and the client looks for silent senders on that clock every frame.
  enum class Sending { EveryFrame, OnlyOnChange };
  Sending sending = Sending::EveryFrame;
  static constexpr osc::Endpoint kQuietTracker{0x7F000001, 3334};
  tuio::TuioClient::Clock::time_point now() const { return clock_; }

  // One tracker frame (alive, a set per figure, fseq), unless it sends only on
  // change and nothing has; then one game frame.
  void frame() {
    namespace t = tuio::testing;
    auto* client = CorvelleLibrary::TuioManager::Instance().Client();
    std::vector<t::ObjectSet> seen;
    for (const auto& [figure, at] : onTable_) {
      if (!at.covered) seen.push_back({at.session, figure, at.x, at.y, at.angle});
    }
    if (sending == Sending::EveryFrame) {
      std::vector<std::int32_t> alive;
      for (const auto& s : seen) alive.push_back(s.session);
      client->processMessage(*t::alive(t::kObj, alive));
      for (const auto& s : seen) client->processMessage(*t::set(s));
      client->processMessage(*t::fseq(t::kObj, fseq_++));
    } else {
      if (!sameAsSent(seen)) {
        client->handlePacket(*t::objectFrame(seen, fseq_++), kQuietTracker, clock_);
        lastSent_ = seen;
      }
      client->dropSilentSenders(clock_);
    }
    engine->tick(kFrame);
    clock_ += kFrameTime;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // Runs frames until `done` holds, at most `maxFrames`; whether it holds.
  bool runUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames && !done(); ++i) frame();
    return done();
  }
  // A figure rests on a target until `done` (the target was used), then is lifted.
  ::testing::AssertionResult use(const std::string& path, int figure, const std::function<bool()>& done) {
    restFigureOn(path, figure);
    const bool ok = runUntil(done, kDwellFrames);
    liftFigure(figure);
    frame();
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "figure " << figure << " on " << path << " did nothing; log:\n"
                                         << logText(log);
  }
  ::testing::AssertionResult waitForScene(int index, int maxFrames) {
    if (runUntil([&] { return engine->sceneIndex() == index; }, maxFrames)) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "still on scene " << engine->sceneIndex() << " after " << maxFrames
                                         << " frames, waiting for scene " << index << "; log:\n"
                                         << logText(log);
  }
  // A mouse click where the control is drawn, then the frame that follows.
  ::testing::AssertionResult click(const std::string& path) {
    const engine::Vec3 p = object(path).worldPosition();
    if (!engine->click({p.x, p.y})) {
      return ::testing::AssertionFailure()
             << "the click at " << path << " (" << p.x << ", " << p.y << ") reached no button";
    }
    frame();
    return ::testing::AssertionSuccess();
  }

  // What the files on disk hold, read through connections of their own.
  std::filesystem::path databaseCopy() const { return data / "Mesarion.db"; }
  std::int64_t db(const std::string& sql) const { return queryInt(databaseCopy(), sql); }
  std::string dbText(const std::string& sql) const { return queryText(databaseCopy(), sql); }
  std::int64_t level(int nivel, const char* column) const {
    return db(std::string("SELECT ") + column +
              " FROM Niveles WHERE Actividad = 1 AND Nivel = " + std::to_string(nivel));
  }
  std::int64_t stored(std::string_view key) const {
    return queryInt(data / engine::Settings::kFileName,
                    "SELECT value FROM settings WHERE key = '" + std::string(key) + "'");
  }

  engine::log::Capture log;
  TempDir data;
  engine::SilentAudioOutput audio;
  speech::RecordingSpeaker speaker;
  std::unique_ptr<engine::Engine> engine;

 private:
  struct OnTable {
    std::int32_t session = 0;
    float x = 0;
    float y = 0;
    float angle = 0;
    bool covered = false;
  };
  bool sameAsSent(const std::vector<tuio::testing::ObjectSet>& seen) const {
    if (!lastSent_ || lastSent_->size() != seen.size()) return false;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      const auto& a = seen[i];
      const auto& b = (*lastSent_)[i];
      if (a.session != b.session || a.symbol != b.symbol || a.x != b.x || a.y != b.y || a.angle != b.angle) {
        return false;
      }
    }
    return true;
  }
  static constexpr std::chrono::microseconds kFrameTime{16667};
  tuio::TuioClient::Clock::time_point clock_ = tuio::TuioClient::Clock::now() + std::chrono::hours(1);
  std::optional<std::vector<tuio::testing::ObjectSet>> lastSent_;
  std::map<int, OnTable> onTable_;
  std::int32_t nextSession_ = 1;
  std::int32_t fseq_ = 1;
};

}  // namespace mesarion::testing
