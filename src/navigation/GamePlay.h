// The target on each level button of the map: when full it stores the button's
// level and opens the exercise. A locked level's selector is switched off, so a
// figure resting on a lock neither fills it nor starts a level. Holds references
// to widgets of its button. Main thread only.
#pragma once

#include "engine/ScriptRegistry.h"
#include "navigation/DwellSelector.h"

namespace mesarion::navigation {

class GamePlay : public DwellSelector {
 public:
  // Set by the level map on each button.
  int nivel = 0;
  // Set in the scene: the exercise scene.
  engine::SceneRef id_scene;

  // Logs the scene, stores `nivel` under the key nivelActividad and opens `id_scene`.
  // Does nothing on a switched-off (locked) selector.
  void sceneChange();

 protected:
  void onComplete() override { sceneChange(); }

 private:
  MESARION_SCRIPT_ACCESS(GamePlay);
};

}  // namespace mesarion::navigation
