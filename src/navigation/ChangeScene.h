// A control's way to open another scene. Holds no references. Main thread only.
#pragma once

#include "engine/ScriptRegistry.h"

namespace mesarion::navigation {

class ChangeScene : public engine::Script {
 public:
  // Set in the scene.
  engine::SceneRef id_scene;

  void sceneChange();
};

}  // namespace mesarion::navigation
