// One badge's name and description, shown on a text when the player selects the
// badge. Holds a reference to that text. Main thread only.
#pragma once

#include <string>

#include "engine/ScriptRegistry.h"
#include "engine/Widgets.h"

namespace mesarion::navigation {

class RewardStats : public engine::Script {
 public:
  // Set in the scene.
  int id = 0;
  std::string nombre;
  std::string descripcion;
  engine::Text* TextoDescripcion = nullptr;

  // "Medalla: <nombre>", a line break, then the description. Bound to a control
  // under the name MostrarDescripción.
  void MostrarDescripcion();
};

}  // namespace mesarion::navigation
