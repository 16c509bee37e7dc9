#include "ProbeScripts.h"

#include "engine/ScriptRegistry.h"

namespace mesarion::testing {

MESARION_SCRIPT(Probe, field("recordUpdates", &Probe::recordUpdates), field("recordStays", &Probe::recordStays),
                field("throwInUpdate", &Probe::throwInUpdate), field("entero", &Probe::entero),
                field("real", &Probe::real), field("texto", &Probe::texto), field("lista", &Probe::lista),
                field("objeto", &Probe::objeto), field("etiqueta", &Probe::etiqueta), field("dibujo", &Probe::dibujo),
                field("paso", &Probe::paso), field("escena", &Probe::escena), operation("Pulsar", &Probe::Pulsar));

}  // namespace mesarion::testing
