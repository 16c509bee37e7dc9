#include "engine/Script.h"

#include "engine/GameObject.h"
#include "engine/Scene.h"

namespace mesarion::engine {

Scene& Script::scene() const { return gameObject().scene(); }
Engine& Script::engine() const { return scene().engine(); }

void Script::startRoutine(float seconds, std::function<void()> fn) const {
  scene().startRoutine(seconds, std::move(fn));
}

}  // namespace mesarion::engine
