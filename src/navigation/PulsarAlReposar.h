// Makes a control a target too: a figure resting on it fills its bar, and the
// full bar uses the control once, as a click would, and leaves what came of it
// to the control's own answer. At a table without a touch screen this is how
// every control that is not a target itself is reached. Holds references to
// widgets of its scene. Main thread only.
#pragma once

#include "engine/ScriptRegistry.h"
#include "navigation/DwellSelector.h"

namespace mesarion::navigation {

class PulsarAlReposar : public DwellSelector {
 public:
  // Set in the scene: the control to use; none means the control on this object.
  engine::Button* boton = nullptr;

 protected:
  void onComplete() override;

 private:
  MESARION_SCRIPT_ACCESS(PulsarAlReposar);
};

}  // namespace mesarion::navigation
