#include "navigation/GamePlay.h"

#include "data/PlayerKeys.h"
#include "engine/Engine.h"
#include "common/Log.h"

namespace mesarion::navigation {

void GamePlay::sceneChange() {
  // A control bound to a locked button must not open a level either.
  if (!enabled()) {
    engine::log::warning("El nivel " + std::to_string(nivel) + " está bloqueado");
    return;
  }
  // A level whose scene failed to load is not chosen again and again.
  if (engine().sceneLoadFailed(id_scene.index)) return;
  engine::log::info("Nivel de la escena: " + std::to_string(id_scene.index));
  // A level of the map is played as a level, even straight after a review.
  engine().settings().set(data::keys::Repaso, 0);
  engine().settings().set(data::keys::nivelActividad, nivel);
  engine().loadScene(id_scene.index);
}

MESARION_SCRIPT(GamePlay, field("nivel", &GamePlay::nivel), MESARION_DWELL_FIELDS(GamePlay),
                field("id_scene", &GamePlay::id_scene), operation("sceneChange", &GamePlay::sceneChange));

}  // namespace mesarion::navigation
