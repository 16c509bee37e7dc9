// A control's way to show or hide a panel (the badge panel's close button).
// Main thread only.
#pragma once

#include "engine/SceneObject.h"
#include "engine/ScriptRegistry.h"

namespace mesarion::game {

class PanelControl : public engine::Script {
 public:
  engine::SceneObject* panel = nullptr;

  void Mostrar() {
    if (panel != nullptr) panel->setShown(true);
  }
  void Ocultar() {
    if (panel != nullptr) panel->setShown(false);
  }
};

}  // namespace mesarion::game
