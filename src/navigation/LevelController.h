// The level map: when its scene starts it reads the levels of the chosen
// activity (activity 1 unless another was chosen) and makes one button per
// level of the page shown from a template under a container; an activity with
// more levels than a page holds is shown a page at a time. A playable level
// shows its number and stars and its selector carries the level; a locked one
// shows the lock, and its button and selector are switched off. Holds references
// to objects of its scene. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/SceneObject.h"
#include "engine/ScriptRegistry.h"
#include "engine/Widgets.h"

namespace mesarion::navigation {

class LevelController : public engine::Script {
 public:
  // Set in the scene: the button template's name and the container of the buttons.
  std::string nivelHijo;
  engine::SceneObject* padreNivel = nullptr;
  // The level number of the row read last.
  int nivel = 0;
  // Set in the scene: the lock, and one picture per star count (0 to 3).
  engine::Picture candado;
  std::vector<engine::Picture> Estrellas;
  // Set in the scene: how many levels a page of the map holds (0: all), the
  // "more" target shown when there are other pages, and a text for the activity's name.
  int porPagina = 0;
  engine::SceneObject* masNiveles = nullptr;
  engine::Text* nombreActividad = nullptr;

  // Lists the levels (ComandoDB has opened the database in the first start step).
  void start() override;

  // Runs "select <item> from <tabla> where <campo> <comparador> <dato>" and makes a
  // button per row; a row whose values cannot be read is logged and gets none.
  void ComandoWhere(std::string_view item, std::string_view tabla, std::string_view campo, std::string_view comparador,
                    std::int32_t dato);
  // Makes one level button; it shows `numeroMostrado` (the level's number within
  // its activity) when given, else `nivelBoton`. Throws engine::SceneError when
  // the template lacks its shape.
  void InstanceLevels(int nivelBoton, int estrellas, int estado, int numeroMostrado = 0);

 private:
  // The activity the map was turned to (key ActividadMapa), else 1.
  int actividadDelMapa();
};

}  // namespace mesarion::navigation
