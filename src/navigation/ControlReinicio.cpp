#include "navigation/ControlReinicio.h"

#include "data/PlayerKeys.h"
#include "data/Profiles.h"
#include "engine/Engine.h"
#include "common/Log.h"

namespace mesarion::navigation {

void ControlReinicio::prepare() {
  auto& settings = engine().settings();
  // The child's own picture on the profile screen is who they are, not progress: it stays.
  const bool hasPicture = settings.has(data::kPictureKey);
  const std::int32_t picture = settings.get(data::kPictureKey);
  settings.deleteAll();
  if (hasPicture) settings.set(data::kPictureKey, picture);
  // One line a teacher can read: the reset happened, and it took everything.
  engine::log::info(settings.has(data::keys::PrimerIngreso)
                        ? "Reinicio: no se borraron los datos del jugador"
                        : "Reinicio: se borraron las monedas, el avatar en uso y las elecciones del jugador");
}

MESARION_SCRIPT(ControlReinicio);

}  // namespace mesarion::navigation
