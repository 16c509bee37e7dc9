/*
 * Clicks the bound button from start, and does nothing when none is set.
 */
#include "navigation/PulsarAlIniciar.h"

namespace mesarion::navigation {

void PulsarAlIniciar::start() {
  if (boton != nullptr) boton->click();
}

MESARION_SCRIPT(PulsarAlIniciar, field("boton", &PulsarAlIniciar::boton));

}  // namespace mesarion::navigation
