#include "navigation/ActivitySelectLevels.h"

#include "data/PlayerKeys.h"
#include "engine/Engine.h"
#include "common/Log.h"

namespace mesarion::navigation {

void ActivitySelectLevels::sceneChange() {
  engine::log::info("La actividad es " + std::to_string(Actividad));
  auto& settings = engine().settings();
  settings.set(data::keys::Actividad, Actividad);
  // The map shows the activity chosen, from its first page, and plays its levels.
  settings.set(data::keys::ActividadMapa, Actividad);
  settings.set(data::keys::PaginaMapa, 0);
  settings.set(data::keys::Repaso, 0);
  engine().loadScene(id_scene.index);
}

MESARION_SCRIPT(ActivitySelectLevels, MESARION_DWELL_FIELDS(ActivitySelectLevels),
                field("Actividad", &ActivitySelectLevels::Actividad),
                field("id_scene", &ActivitySelectLevels::id_scene),
                operation("sceneChange", &ActivitySelectLevels::sceneChange));

}  // namespace mesarion::navigation
