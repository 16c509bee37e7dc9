#include "navigation/ActivitySelectLevels.h"

#include "data/PlayerKeys.h"
#include "engine/Engine.h"
#include "common/Log.h"

namespace mesarion::navigation {

void ActivitySelectLevels::sceneChange() {
  engine::log::info("La actividad es " + std::to_string(Actividad));
  engine().settings().set(data::keys::Actividad, Actividad);
  engine().loadScene(id_scene.index);
}

MESARION_SCRIPT(ActivitySelectLevels, MESARION_DWELL_FIELDS(ActivitySelectLevels),
                field("Actividad", &ActivitySelectLevels::Actividad),
                field("id_scene", &ActivitySelectLevels::id_scene),
                operation("sceneChange", &ActivitySelectLevels::sceneChange));

}  // namespace mesarion::navigation
