// A target whose full bar runs its own operation once per filling: open a scene
// (`accion` true) or show and hide a panel (`accion` false). The operation is
// public so that a control can run it too. Holds references to objects of its
// scene. Main thread only.
#pragma once

#include "engine/ScriptRegistry.h"
#include "navigation/DwellSelector.h"

namespace mesarion::navigation {

class ProgressPlay : public DwellSelector {
 public:
  // Set in the scene.
  bool accion = true;
  engine::SceneObject* Pantalla = nullptr;
  engine::SceneRef id_scene;

  // accion true: opens `id_scene`; false: hides `Pantalla` when it is
  // showing (it and all its parents active), shows it otherwise.
  void sceneChange();

 protected:
  void onComplete() override;

 private:
  MESARION_SCRIPT_ACCESS(ProgressPlay);
};

}  // namespace mesarion::navigation
