/*
 * Reaches the scene through the script's own object and the engine through that scene, which also
 * runs the routines.
 */
#include "engine/Script.h"

#include "engine/SceneObject.h"
#include "engine/Scene.h"

namespace mesarion::engine {

Scene& Script::scene() const { return sceneObject().scene(); }
Engine& Script::engine() const { return scene().engine(); }

void Script::startRoutine(float seconds, std::function<void()> fn) const {
  scene().startRoutine(seconds, std::move(fn));
}

}  // namespace mesarion::engine
