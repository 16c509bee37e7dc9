// The level map's target that turns to the next activity, for a teacher's own
// questions in more than one activity: when full it stores the next activity
// (after the last, the first again) under the key ActividadMapa and opens the
// map again. It hides itself when the questions hold no activity but the one shown. Holds
// references to widgets of its scene. Main thread only.
#pragma once

#include "engine/ScriptRegistry.h"
#include "engine/Widgets.h"
#include "navigation/DwellSelector.h"

namespace mesarion::navigation {

class OtraActividad : public DwellSelector {
 public:
  // Set in the scene: the map's own scene, and a text that names the activity shown.
  engine::SceneRef id_scene;
  engine::Text* actividadMostrada = nullptr;

  void start() override;
  void sceneChange();

 protected:
  void onComplete() override { sceneChange(); }

 private:
  MESARION_SCRIPT_ACCESS(OtraActividad);
  int actual();
};

}  // namespace mesarion::navigation
