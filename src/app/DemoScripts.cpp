// Two small scripts for the demonstration scene: a bar that fills and starts
// again, and a control that writes a line to the log.
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/ScriptRegistry.h"
#include "engine/Widgets.h"

namespace mesarion::app {

class BarraDemo : public engine::Script {
 public:
  engine::Image* barra = nullptr;
  float segundosPorVuelta = 3.0F;

  void update(float dt) override {
    if (barra == nullptr || segundosPorVuelta <= 0) return;
    float amount = barra->fillAmount() + dt / segundosPorVuelta;
    if (amount > 1.0F) amount = 0.0F;
    barra->setFillAmount(amount);
  }
};

class MensajeDemo : public engine::Script {
 public:
  std::string mensaje = "Hola";
  void Escribir() { engine::log::info(mensaje); }
};

MESARION_SCRIPT(BarraDemo, field("barra", &BarraDemo::barra),
                field("segundosPorVuelta", &BarraDemo::segundosPorVuelta));
MESARION_SCRIPT(MensajeDemo, field("mensaje", &MensajeDemo::mensaje),
                operation("Escribir", &MensajeDemo::Escribir));

}  // namespace mesarion::app
