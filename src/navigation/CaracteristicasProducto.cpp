/*
 * Registers the product's three values as scene fields and offers no operation, so it acts on
 * nothing itself.
 */
#include "navigation/CaracteristicasProducto.h"

namespace mesarion::navigation {

MESARION_SCRIPT(CaracteristicasProducto, field("precioProducto", &CaracteristicasProducto::precioProducto),
                field("estado", &CaracteristicasProducto::estado),
                field("descripcionProducto", &CaracteristicasProducto::descripcionProducto));

}  // namespace mesarion::navigation
