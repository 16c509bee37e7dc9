// The "Repaso" target of the activity choice: shown while the child's review
// list holds questions (with how many), it starts the exercise on the list's
// first question when full. Holds references to widgets of its scene. Main thread only.
#pragma once

#include "engine/ScriptRegistry.h"
#include "engine/Widgets.h"
#include "navigation/DwellSelector.h"

namespace mesarion::navigation {

class EmpezarRepaso : public DwellSelector {
 public:
  // Set in the scene: the exercise scene, and a text for the number of questions waiting.
  engine::SceneRef id_scene;
  engine::Text* cuenta = nullptr;

  // Hides the target when the list is empty (or cannot be read).
  void start() override;
  // Stores the review (key Repaso) and its first question, and opens `id_scene`.
  void sceneChange();

 protected:
  void onComplete() override { sceneChange(); }

 private:
  MESARION_SCRIPT_ACCESS(EmpezarRepaso);
};

}  // namespace mesarion::navigation
