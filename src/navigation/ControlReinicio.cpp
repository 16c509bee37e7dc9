#include "navigation/ControlReinicio.h"

#include "data/PlayerKeys.h"
#include "engine/Engine.h"
#include "engine/Log.h"

namespace mesarion::navigation {

void ControlReinicio::prepare() {
  auto& settings = engine().settings();
  settings.deleteAll();
  // One line a teacher can read: the reset happened, and it took everything.
  engine::log::info(settings.has(data::keys::PrimerIngreso)
                        ? "Reinicio: no se borraron los datos del jugador"
                        : "Reinicio: se borraron las monedas, el avatar en uso y las elecciones del jugador");
}

MESARION_SCRIPT(ControlReinicio);

}  // namespace mesarion::navigation
