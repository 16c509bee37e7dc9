/*
 * Empties the engine's settings in prepare, then logs whether the PrimerIngreso key still exists,
 * so "False" confirms the wipe.
 */
#include "navigation/ControlReinicio.h"

#include "data/PlayerKeys.h"
#include "engine/Engine.h"
#include "engine/Log.h"

namespace mesarion::navigation {

void ControlReinicio::prepare() {
  auto& settings = engine().settings();
  settings.deleteAll();
  engine::log::info(settings.has(data::keys::PrimerIngreso) ? "True" : "False");
}

MESARION_SCRIPT(ControlReinicio);

}  // namespace mesarion::navigation
