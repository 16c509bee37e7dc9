#include "navigation/RewardStats.h"

#include "common/Log.h"

namespace mesarion::navigation {

void RewardStats::MostrarDescripcion() {
  if (TextoDescripcion != nullptr) TextoDescripcion->setText("Medalla: " + nombre + "\n" + descripcion);
  engine::log::info("Se muestra la medalla " + std::to_string(id) + ": " + nombre);
}

MESARION_SCRIPT(RewardStats, field("id", &RewardStats::id), field("nombre", &RewardStats::nombre),
                field("descripcion", &RewardStats::descripcion),
                field("TextoDescripcion", &RewardStats::TextoDescripcion),
                operation("MostrarDescripción", &RewardStats::MostrarDescripcion));

}  // namespace mesarion::navigation
