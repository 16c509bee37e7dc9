#include "navigation/OtraPagina.h"

#include "common/Log.h"
#include "data/PlayerKeys.h"
#include "engine/Engine.h"

namespace mesarion::navigation {

void OtraPagina::sceneChange() {
  // Only the pages' own keys: a scene file cannot make the target write any other setting.
  if (clave != data::keys::PaginaMapa && clave != data::keys::PaginaActividades) {
    engine::log::error("La clave de página '" + clave + "' no es una de las páginas");
    return;
  }
  auto& settings = engine().settings();
  const int siguiente = settings.get(clave) + 1;
  engine::log::info("Página " + std::to_string(siguiente + 1));
  settings.set(clave, siguiente);
  engine().loadScene(id_scene.index);
}

MESARION_SCRIPT(OtraPagina, MESARION_DWELL_FIELDS(OtraPagina), field("clave", &OtraPagina::clave),
                field("id_scene", &OtraPagina::id_scene), operation("sceneChange", &OtraPagina::sceneChange));

}  // namespace mesarion::navigation
