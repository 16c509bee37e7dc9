// A countdown shown as whole seconds that stops at zero: a child counting along
// never sees a number below it. At zero it can open a scene by itself, so that
// nobody is left waiting at "0". Holds a reference to its text. Main thread only.
#pragma once

#include <string>

#include "engine/ScriptRegistry.h"
#include "engine/Widgets.h"

namespace mesarion::navigation {

class Timer : public engine::Script {
 public:
  // Set in the scene.
  engine::Text* Tiempo = nullptr;
  // Seconds left, never below 0; the scene sets the start.
  float timer = 0;
  // Whether reaching zero opens `id_scene`; without it the countdown rests at 0.
  bool seguirAlTerminar = false;
  engine::SceneRef id_scene;

  void update(float dt) override;

 private:
  bool terminado_ = false;
};

// A float rounded to a whole number (halves away from zero), in decimal; "0" for
// a value that rounds to zero from either side, and for one that is not a number.
std::string wholeNumber(float value);

}  // namespace mesarion::navigation
