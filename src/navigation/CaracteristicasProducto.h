// A product's price, state and description as the scene sets them; nothing
// reads them. Main thread only.
#pragma once

#include <string>

#include "engine/ScriptRegistry.h"

namespace mesarion::navigation {

class CaracteristicasProducto : public engine::Script {
 public:
  int precioProducto = 0;
  bool estado = false;
  std::string descripcionProducto;
};

}  // namespace mesarion::navigation
