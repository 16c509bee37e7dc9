// Uses a control once when its scene starts, so that operations a screen binds
// to that control (showing the money and the applied avatar) also run on
// arrival. Holds a reference to the control. Main thread only.
#pragma once

#include "engine/ScriptRegistry.h"
#include "engine/Widgets.h"

namespace mesarion::navigation {

class PulsarAlIniciar : public engine::Script {
 public:
  // Set in the scene.
  engine::Button* boton = nullptr;

  // In the second start step, once every script has opened what it needs.
  void start() override;
};

}  // namespace mesarion::navigation
