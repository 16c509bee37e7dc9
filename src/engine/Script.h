// Base of every scene script. The engine calls the hooks on the main thread:
// prepare() for every script of a scene before start() for any, then update(dt)
// every frame and the trigger reports of the collider on the same object.
#pragma once

#include <functional>
#include <string>

#include "engine/Component.h"

namespace mesarion::engine {

class Collider;
class Engine;
class Scene;
struct ScriptType;

class Script : public Component {
 public:
  // First scene-start step: set static instances, open resources.
  virtual void prepare() {}
  // Second scene-start step: use other scripts' instances.
  virtual void start() {}
  virtual void update(float /*dt*/) {}
  virtual void onEnter(Collider& /*other*/) {}
  virtual void onStay(Collider& /*other*/) {}
  virtual void onLeave(Collider& /*other*/) {}
  virtual void onHidden() {}
  virtual void onQuit() {}
  // Called once when the script's scene ends, so static instances can be reset.
  virtual void onRemoved() {}

  Scene& scene() const;
  Engine& engine() const;

  // The registered type name, set when the script is made from a scene file.
  const std::string& scriptTypeName() const { return typeName_; }
  void setScriptTypeName(std::string name) { typeName_ = std::move(name); }

  // Runs fn on the main thread once `seconds` of game time have passed; it ends with the scene.
  void startRoutine(float seconds, std::function<void()> fn) const;

 private:
  std::string typeName_;
};

}  // namespace mesarion::engine
