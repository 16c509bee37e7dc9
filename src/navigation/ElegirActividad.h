// The activity choice: when its scene starts it reads the activities that have
// levels and makes one target per activity from a template under a container,
// showing the activity's name and picture; its selector carries the activity.
// More activities than a page holds are shown a page at a time behind a "more"
// target. Holds references to objects of its scene. Main thread only.
#pragma once

#include <string>

#include "engine/SceneObject.h"
#include "engine/ScriptRegistry.h"
#include "engine/Widgets.h"

namespace mesarion::navigation {

class ElegirActividad : public engine::Script {
 public:
  // Set in the scene: the target template's name, the container of the targets,
  // how many a page holds, the "more" target, and the picture of an activity
  // without one of its own.
  std::string actividadHijo;
  engine::SceneObject* padreActividad = nullptr;
  int porPagina = 8;
  engine::SceneObject* masActividades = nullptr;
  engine::Picture dibujoPorOmision;

  void start() override;

  // Makes one activity's target. Throws engine::SceneError when the template lacks its shape.
  void InstanceActividad(int actividad, const std::string& nombre, const std::string& dibujo);

 private:
  engine::Picture dibujoDe(const std::string& nombre) const;
};

}  // namespace mesarion::navigation
