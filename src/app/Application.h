// Puts the game together from the command line: log, folders, settings, sound,
// the engine and its first scene, the window or the off-screen target, and the
// frame loop paced in real time. Main thread only.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "app/CommandLine.h"
#include "app/QuitSignals.h"
#include "common/Result.h"
#include "data/Profiles.h"
#include "engine/Layer.h"
#include "notices/BannerStrip.h"

namespace mesarion::speech {
class Speaker;
}

namespace mesarion::engine {
class AudioOutput;
class DataFolderLock;
class Scene;
class Engine;
class Renderer;
class Settings;
}  // namespace mesarion::engine

namespace mesarion::navigation {
class ProfileSwitch;
}

namespace mesarion::tuio {
class TuioClient;
}

namespace mesarion::camera {
class CameraThread;
}

namespace mesarion::school {
class SchoolSyncThread;
}

namespace mesarion::app {

class KioskGuard;

class Application {
 public:
  Application(Options options, std::string executable);
  ~Application();

  // The exit status: 0 done, 1 the game could not start.
  int run();

 private:
  // The start-up; false when a step failed, after its error was printed.
  bool setUp();
  // The start-up, step by step: the first step that fails ends it with its error.
  Result<void> startUp();
  // The data folder made and locked.
  Result<std::filesystem::path> openDataFolder();
  // The quit signals and the log, once the data folder is known.
  void startLog(const std::filesystem::path& data);
  // The profile to start with and its folder, made.
  Result<std::filesystem::path> openProfileFolder(const std::filesystem::path& data);
  // The profile's settings, with the level of the command line.
  Result<std::unique_ptr<engine::Settings>> openSettings(const std::filesystem::path& playerFolder) const;
  // Sound, speech, the engine and the services the scripts find.
  void startEngine(const std::filesystem::path& assets, const std::filesystem::path& playerFolder,
                   std::unique_ptr<engine::Settings> settings, bool offscreenOnly);
  // The table's port, address and orientation, set before the first scene's figures connect.
  void listenToTheTable() const;
  // The window and the off-screen target, as the options ask.
  Result<void> openDrawing(const std::filesystem::path& assets, bool offscreenOnly);
  // The scene list checked and the first scene loaded; a --scene past the list is a bad option.
  Result<void> loadFirstScene();
  std::filesystem::path findAssets() const;
  // The dwell pace and the game's voice, before the first scene starts.
  void applyClassroomSettings();
  // Needs the scene list, to know the reset screen.
  void addKioskGuard();
  // One game per data folder: an error when another holds it.
  Result<void> lockDataFolder(const std::filesystem::path& data);
  // Both stores are opened and given a write that is rolled back; one that
  // cannot be written turns the on-screen notice on. An error when the game
  // database cannot be prepared at all.
  Result<void> checkStores();
  // What the start-up needs around it: the folder of the screenshot, an address of this machine for the table.
  Result<void> checkSurroundings() const;
  void loop();
  bool pollEvents();
  void takeScreenshot();
  // A scene just loaded has its pictures and texts made before its first frame is drawn.
  void prepareNewScene();
  // Makes other scenes' pictures in the time left before `nextFrame`, until all are made.
  void prepareAhead(std::chrono::steady_clock::time_point nextFrame);
  // The virtual table (also headless when figures are put on it from the command
  // line), the notice of a tracker that cannot reach the game, the diagnostics.
  void addLayers(tuio::TuioClient* client);
  // The first scene: the profile screen when no profile was named and the data
  // folder holds more than one, else the one asked for.
  int firstScene() const;
  // The camera tracker on its own thread, sending to the game's own port as the
  // virtual table does; its notice and its diagnostics lines.
  void startCamera(tuio::TuioClient* client);
  // A school's table: the outbox sent and the class lists fetched on a thread of their
  // own, never waited for; the diagnostics show how it goes.
  void startSchool(const std::filesystem::path& data);

  Options options_;
  std::string executable_;
  std::unique_ptr<engine::DataFolderLock> lock_;
  // The starting profile's own folder, locked from its opening until the profile
  // switch takes it over.
  std::unique_ptr<engine::DataFolderLock> profileLock_;
  std::unique_ptr<QuitSignals> quitSignals_;
  std::unique_ptr<engine::AudioOutput> audio_;
  std::unique_ptr<speech::Speaker> speaker_;
  std::unique_ptr<engine::Engine> engine_;
  std::unique_ptr<engine::Renderer> window_;
  std::unique_ptr<engine::Renderer> offscreen_;
  std::vector<std::unique_ptr<engine::Layer>> layers_;
  data::Profile profile_;
  std::unique_ptr<navigation::ProfileSwitch> profileSwitch_;
  bool chooseProfile_ = false;
  std::unique_ptr<camera::CameraThread> camera_;
  // The grown-ups' notices share the top strip, one under another.
  std::shared_ptr<notices::BannerStrip> banners_ = std::make_shared<notices::BannerStrip>();
  bool firstFrameShown_ = false;
  std::unique_ptr<school::SchoolSyncThread> school_;
  bool screenshotTaken_ = false;
  KioskGuard* kiosk_ = nullptr;  // one of layers_, in kiosk mode
  // The screen that wipes the children's progress, which a kiosk guards.
  static constexpr const char* kResetScene = "reinicio";
  bool screenshotFailed_ = false;
  // Why setUp() failed: the game could not start, or an option asked for what is not there.
  int startFailure_ = kExitCannotStart;
  const engine::Scene* preparedScene_ = nullptr;
  bool preparedAhead_ = false;  // every queued picture made
};

}  // namespace mesarion::app
