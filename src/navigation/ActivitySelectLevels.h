// The target that chooses an activity: when full it stores the activity number
// (for the map and the exercise too, leaving any review) and opens its scene. Holds references to widgets of its scene.
// Main thread only.
#pragma once

#include "engine/ScriptRegistry.h"
#include "navigation/DwellSelector.h"

namespace mesarion::navigation {

class ActivitySelectLevels : public DwellSelector {
 public:
  // Set in the scene: the activity this target selects and the scene it opens.
  int Actividad = 0;
  engine::SceneRef id_scene;

  // Logs the choice, stores it under the keys Actividad and ActividadMapa (the
  // map's first page, no review) and opens `id_scene`.
  void sceneChange();

 protected:
  void onComplete() override { sceneChange(); }

 private:
  MESARION_SCRIPT_ACCESS(ActivitySelectLevels);
};

}  // namespace mesarion::navigation
