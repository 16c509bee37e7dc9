// A countdown shown as whole seconds that stops at zero: a child counting along
// never sees a number below it. Holds a reference to its text. Main thread only.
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

  void update(float dt) override;
};

// A float rounded to a whole number (halves away from zero), in decimal; "0" for
// a value that rounds to zero from either side, and for one that is not a number.
std::string wholeNumber(float value);

}  // namespace mesarion::navigation
