// The buy control of a product card: hands the card's price and avatar number
// to the store. Holds a reference to its control. Main thread only.
#pragma once

#include "engine/SceneObject.h"
#include "engine/ScriptRegistry.h"

namespace mesarion::navigation {

class Comprar : public engine::Script {
 public:
  // Set by the store.
  int costo = 0;
  int id = 0;
  // Set in the scene: the control that becomes "Aplicar" once bought (the control itself).
  engine::SceneObject* producto = nullptr;

  void ComprarProducto();
};

}  // namespace mesarion::navigation
