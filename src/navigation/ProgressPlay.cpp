#include "navigation/ProgressPlay.h"

#include "engine/Engine.h"
#include "common/Log.h"

namespace mesarion::navigation {

void ProgressPlay::onComplete() { sceneChange(); }

void ProgressPlay::sceneChange() {
  if (accion) {
    engine().loadScene(id_scene.index);
    return;
  }
  if (Pantalla != nullptr) Pantalla->setShown(!Pantalla->shownOnScreen());
}

MESARION_SCRIPT(ProgressPlay, MESARION_DWELL_FIELDS(ProgressPlay), field("accion", &ProgressPlay::accion),
                field("Pantalla", &ProgressPlay::Pantalla), field("id_scene", &ProgressPlay::id_scene),
                operation("sceneChange", &ProgressPlay::sceneChange));

}  // namespace mesarion::navigation
