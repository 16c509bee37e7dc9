#include "navigation/OtraActividad.h"

#include "data/ActivityShown.h"
#include "data/ComandoDB.h"
#include "data/PlayerKeys.h"
#include "data/Schema.h"
#include "data/Statements.h"
#include "engine/Engine.h"
#include "common/Log.h"
#include "engine/SceneObject.h"

namespace mesarion::navigation {

int OtraActividad::actual() { return data::activityShown(engine().settings()); }

void OtraActividad::start() {
  const int actividad = actual();
  if (data::ComandoDB::current().scalar(data::sql::countOtherActivities(actividad)) == 0) {
    sceneObject().setShown(false);
    return;
  }
  if (actividadMostrada != nullptr) actividadMostrada->setText("Actividad " + std::to_string(actividad));
}

void OtraActividad::sceneChange() {
  const int siguiente = data::ComandoDB::current().scalar(data::sql::nextActivity(actual()));
  // Zero or less means there is nothing to turn to, so the setting and the scene stay as they are.
  if (siguiente <= 0) {
    engine::log::warning("No hay otra actividad");
    return;
  }
  engine::log::info("Actividad: " + std::to_string(siguiente));
  // Must be stored before the scene loads, because the map's scripts choose their activity from
  // the settings when they start.
  engine().settings().set(data::keys::ActividadMapa, siguiente);
  engine().loadScene(id_scene.index);
}

MESARION_SCRIPT(OtraActividad, MESARION_DWELL_FIELDS(OtraActividad), field("id_scene", &OtraActividad::id_scene),
                field("actividadMostrada", &OtraActividad::actividadMostrada),
                operation("sceneChange", &OtraActividad::sceneChange));

}  // namespace mesarion::navigation
