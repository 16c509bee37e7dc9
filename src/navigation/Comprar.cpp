#include "navigation/Comprar.h"

#include "common/Log.h"
#include "navigation/TiendaController.h"

namespace mesarion::navigation {

void Comprar::ComprarProducto() {
  if (TiendaController::instance == nullptr) {
    // Ids count from zero but the log counts products from one: id 0 is reported as product 1.
    engine::log::error("No hay tienda en esta escena para comprar el producto " + std::to_string(id + 1));
    return;
  }
  TiendaController::instance->ComprarProducto(costo, id, producto);
}

MESARION_SCRIPT(Comprar, field("costo", &Comprar::costo), field("id", &Comprar::id),
                field("producto", &Comprar::producto), operation("ComprarProducto", &Comprar::ComprarProducto));

}  // namespace mesarion::navigation
