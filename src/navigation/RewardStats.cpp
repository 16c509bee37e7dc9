#include "navigation/RewardStats.h"

namespace mesarion::navigation {

void RewardStats::MostrarDescripcion() {
  if (TextoDescripcion != nullptr) TextoDescripcion->setText("Medalla: " + nombre + "\n" + descripcion);
}

MESARION_SCRIPT(RewardStats, field("id", &RewardStats::id), field("nombre", &RewardStats::nombre),
                field("descripcion", &RewardStats::descripcion),
                field("TextoDescripcion", &RewardStats::TextoDescripcion),
                operation("MostrarDescripción", &RewardStats::MostrarDescripcion));

}  // namespace mesarion::navigation
