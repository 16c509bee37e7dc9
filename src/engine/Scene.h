// One loaded scene: its objects, its templates, its delayed routines and the
// trigger pass's memory. Owned by the Engine; main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/SceneObject.h"
#include "engine/TriggerPass.h"

namespace mesarion::engine {

class Engine;
class Script;
class Camera;

class Scene {
 public:
  Scene(Engine& engine, std::string name, std::string file);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Engine& engine() const { return *engine_; }
  const std::string& name() const { return name_; }
  // The scene file it was loaded from, for messages.
  const std::string& file() const { return file_; }

  // A top-level object; the scene owns it.
  SceneObject& createObject(std::string name);
  SceneObject& addRoot(std::unique_ptr<SceneObject> object);
  const std::vector<std::unique_ptr<SceneObject>>& roots() const { return roots_; }
  // A path from the top ("Panel/Texto"), or nullptr.
  SceneObject* find(std::string_view path) const;

  // Builds a copy of a template under `parent`, keeping the template's placement
  // as its world placement; its scripts take both start steps at once.
  // The file's own templates come first, then the scene list's.
  SceneObject& instantiate(std::string_view templateName, SceneObject& parent);
  bool hasTemplate(std::string_view name) const { return findTemplate(name) != nullptr; }
  void addTemplate(std::string name, nlohmann::json description);

  // The object holding the one script of a type, or nullptr.
  template <class T>
  T* findScript() const {
    T* found = nullptr;
    forEachObject([&](SceneObject& o) {
      if (found == nullptr) found = o.getComponent<T>();
    });
    return found;
  }

  // The camera of the object tagged "MainCamera", or nullptr.
  Camera* mainCamera() const;

  // Depth first over every object, active or not, parents before children.
  void forEachObject(const std::function<void(SceneObject&)>& fn) const;
  // Every script in tree order, taken as a snapshot so hooks may change the tree.
  std::vector<Script*> scripts() const;
  // The same snapshot into `out` (cleared first), so a caller that takes one every
  // frame can keep the vector's room.
  void collectScripts(std::vector<Script*>& out) const;

  void startRoutine(float seconds, std::function<void()> fn);
  // Runs the routines whose time has come; routines started meanwhile wait for the next frame.
  void runDueRoutines();
  float time() const { return time_; }
  void advanceTime(float dt) { time_ += dt; }

  // The two scene-start steps for every script present now.
  void startScripts();
  // Scripts added after the scene started (instantiated templates) start on the next frame.
  void startPendingScripts();
  void runTriggerPass() { triggers_.run(*this); }
  void endScripts();

 private:
  const nlohmann::json* findTemplate(std::string_view name) const;
  struct Routine {
    double due;
    std::uint64_t order;
    std::function<void()> fn;
  };

  Engine* engine_;
  std::string name_;
  std::string file_;
  std::vector<std::unique_ptr<SceneObject>> roots_;
  std::vector<std::pair<std::string, nlohmann::json>> templates_;
  std::vector<Routine> routines_;
  std::uint64_t routineOrder_ = 0;
  std::vector<Script*> unstarted_;
  // The room of forEachObject's stack, kept between walks; a walk started inside
  // another one uses a stack of its own.
  mutable std::vector<SceneObject*> walkStack_;
  mutable bool walking_ = false;
  double time_ = 0;
  TriggerPass triggers_;
};

}  // namespace mesarion::engine
