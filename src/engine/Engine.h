// The engine: the scene list, the current scene, the frame loop, the stored
// settings and the services scripts use. tick(dt) is pure and headless; the
// window, events and pacing live outside it. Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Error.h"
#include "engine/AudioOutput.h"
#include "engine/Math.h"
#include "engine/Platform.h"
#include "engine/Services.h"
#include "store/Settings.h"
#include "store/StorageStatus.h"

namespace mesarion::engine {

class Scene;
class SceneObject;
class Renderer;
class Script;
struct SceneList;

// A scene file or the scene list that cannot be used: the call is the file being
// loaded, the detail says where in it (a JSON path) and what is wrong.
class SceneError : public ::mesarion::Error {
 public:
  using ::mesarion::Error::Error;
};

class Engine {
 public:
  // The reference canvas: world units are its pixels.
  static constexpr float kCanvasWidth = 1280.0F;
  static constexpr float kCanvasHeight = 720.0F;

  Engine(Platform platform, std::unique_ptr<Settings> settings, AudioOutput& audio);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Reads assets/scenes/index.json; throws SceneError.
  void loadSceneList();
  const SceneList& sceneList() const { return *sceneList_; }
  std::size_t sceneCount() const;
  // Reads and builds every scene of the list without starting one, so that a
  // broken file stops the start-up instead of trapping the player later; throws
  // SceneError naming the file. `each` sees every scene built, before it goes.
  void checkSceneFiles(const std::function<void(const Scene&)>& each = {});
  // Loads a scene now and starts its scripts; throws SceneError and keeps the old scene.
  void loadSceneNow(int index);
  // A load asked for during a frame happens at the end of that frame. A load that
  // failed is not tried again from the same scene: the player stays where they are.
  void loadScene(int index);
  // The same, by the scene's file name without ".json"; a name not in the list is logged.
  void loadScene(std::string_view name);
  // A load of `index` failed from the scene that runs now.
  bool sceneLoadFailed(int index) const { return failedScene_ == index; }
  // Asked before a requested load is made; false keeps the current scene.
  void setSceneGate(std::function<bool(int)> gate) { sceneGate_ = std::move(gate); }
  Scene* scene() const { return scene_.get(); }
  // The scene of that index as its file makes it, its scripts not started: for
  // looking at what it holds. Throws SceneError.
  std::unique_ptr<Scene> buildScene(int index);
  int sceneIndex() const { return sceneIndex_; }

  // One frame: update every active script, the trigger pass, due routines, then a pending scene load.
  void tick(float dt);
  // Tells every script that the application quits.
  void quit();

  // A click at a canvas point (world units): the topmost interactable button under it is
  // clicked and becomes the selected object.
  bool click(Vec2 canvasPoint);
  SceneObject* selectedObject() const { return selected_; }
  // What may refuse a click on a button (a panel shown over the screen takes every
  // click outside it); none lets every click through.
  void setClickGate(std::function<bool(const SceneObject&)> mayClick) { clickGate_ = std::move(mayClick); }
  void setSelectedObject(SceneObject* object) { selected_ = object; }

  // Another writable data folder and its settings from now on (another player's
  // files); the scene running keeps its own objects until the next load.
  void useDataFolder(const std::filesystem::path& folder, std::unique_ptr<Settings> settings);

  Settings& settings() { return *settings_; }
  // Whether progress is being saved; the settings report their failed writes to it.
  StorageStatus& storageStatus() { return storage_; }
  const Platform& platform() const { return platform_; }
  AudioOutput& audio() { return audio_; }
  Services& services() { return services_; }
  // The screen that cameras and figures map onto: the reference canvas.
  Vec2 screenSize() const { return {kCanvasWidth, kCanvasHeight}; }
  float deltaTime() const { return deltaTime_; }
  double frameCount() const { return frames_; }

 private:
  void finishScene();

  Platform platform_;
  StorageStatus storage_;
  std::unique_ptr<Settings> settings_;
  AudioOutput& audio_;
  Services services_;
  // Behind a pointer: its header brings the whole JSON library, which scripts do not need.
  std::unique_ptr<SceneList> sceneList_;
  std::unique_ptr<Scene> scene_;
  int sceneIndex_ = -1;
  std::optional<int> pendingScene_;
  std::optional<int> failedScene_;
  std::function<bool(int)> sceneGate_;
  // The frame's snapshot of the scripts, its room kept from frame to frame.
  std::vector<Script*> frameScripts_;
  SceneObject* selected_ = nullptr;
  std::function<bool(const SceneObject&)> clickGate_;
  float deltaTime_ = 0;
  double frames_ = 0;
};

}  // namespace mesarion::engine
