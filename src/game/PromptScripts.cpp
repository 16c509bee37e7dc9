#include "game/PromptScripts.h"

#include "data/PlayerKeys.h"
#include "engine/Engine.h"
#include "common/Log.h"
#include "game/GameController.h"
#include "game/Voz.h"

namespace mesarion::game {

namespace {
// The pause between the end of the instruction and the exercise.
constexpr float kMargenInstruccion = 0.2F;
// The desktop voice the test control asks for; any voice close to it will do.
constexpr const char* kVozPrueba = "Microsoft Sabina Desktop";
}  // namespace

void DarIntrucciones::start() {
  auto& settings = engine().settings();
  float espera = 0.0F;
  if (settings.has(data::keys::PrimerIngreso)) {
    if (panelInstruccion != nullptr) panelInstruccion->setShown(false);
  } else {
    // Stored before speaking: leaving during the instruction still counts as the first run.
    settings.set(data::keys::PrimerIngreso, 1);
    reproducirVoz(kInstruccion);
    espera = voz::duracion(*this, kInstruccion);
  }
  MostrarExplicacion(espera);
}

void DarIntrucciones::reproducirVoz(const std::string& decirTexto) {
  voz::decirConCultura(*this, "es", decirTexto, fuenteAudio);
}

void DarIntrucciones::MostrarExplicacion(float segundos) {
  startRoutine(segundos + kMargenInstruccion, [this] {
    if (panelInstruccion != nullptr) panelInstruccion->setShown(false);
    if (GameController::instance == nullptr) {
      engine::log::error("No hay GameController en la escena");
      return;
    }
    GameController::instance->SeleccionarActividad();
  });
}

void AudioTts::DecirNombre() {
  if (GameController::instance == nullptr) {
    engine::log::error("No hay GameController en la escena");
    return;
  }
  GameController::instance->reproducirVoz(nombreFigura);
}

void AudioTts::onHidden() { engine::log::debug("Fuera de pantalla"); }

void PruebaBoton::prueba() { Informacion(); }

// Entering the collider does the same as the registered operation; which collider entered makes no
// difference.
void PruebaBoton::onEnter(engine::Collider&) { Informacion(); }

void PruebaBoton::Informacion() { voz::decirConNombre(*this, kVozPrueba, kInterfazTangible, aud); }

MESARION_SCRIPT(DarIntrucciones, field("panelInstruccion", &DarIntrucciones::panelInstruccion),
                field("fuenteAudio", &DarIntrucciones::fuenteAudio));
MESARION_SCRIPT(AudioTts, field("nombreFigura", &AudioTts::nombreFigura),
                operation("DecirNombre", &AudioTts::DecirNombre));
MESARION_SCRIPT(PruebaBoton, field("aud", &PruebaBoton::aud), operation("prueba", &PruebaBoton::prueba));

}  // namespace mesarion::game

#include "game/PanelControl.h"

namespace mesarion::game {
MESARION_SCRIPT(PanelControl, field("panel", &PanelControl::panel), operation("Mostrar", &PanelControl::Mostrar),
                operation("Ocultar", &PanelControl::Ocultar));
}  // namespace mesarion::game
