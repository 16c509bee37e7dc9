#include "game/DetectorRespuesta.h"

#include <cctype>
#include <charconv>

#include "engine/Collider.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Widgets.h"
#include "game/GameController.h"
#include "targets/Fill.h"
#include "targets/PanelModal.h"

namespace mesarion::game {

namespace {

// Every script reaches the exercise controller the same way: through its instance.
GameController* controller() { return GameController::instance; }

}  // namespace

bool parseFigureNumber(const std::string& name, int& number) {
  std::size_t begin = 0;
  std::size_t end = name.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(name[begin])) != 0) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(name[end - 1])) != 0) --end;
  if (begin < end && name[begin] == '+') ++begin;  // from_chars takes '-' but not '+'
  if (begin == end) return false;
  int value = 0;
  const auto [ptr, ec] = std::from_chars(name.data() + begin, name.data() + end, value);
  if (ec != std::errc() || ptr != name.data() + end) return false;
  number = value;
  return true;
}

void DetectorRespuesta::onEnter(engine::Collider& other) {
  // Kept while paused or over too, so arming again knows what is inside; what is put
  // in while a panel lies over the circle is no answer, then or after.
  if (!arrivals_.enter(*this, other)) return;
  if (!armado()) return;
  GameController* gc = controller();
  const std::string& name = other.sceneObject().name();
  int figura = 0;
  if (!parseFigureNumber(name, figura)) {
    engine::log::error("El objeto '" + name + "' no tiene un número de figura");
    return;
  }
  if (gc != nullptr) gc->FiguraEntrante = figura;
}

void DetectorRespuesta::onStay(engine::Collider& other) {
  if (arrivals_.counts(other)) cambio = true;
}

void DetectorRespuesta::onLeave(engine::Collider& other) {
  if (arrivals_.leave(other)) vaciar();
}

void DetectorRespuesta::activar() {
  estadoActivo = true;
  arrivals_.ignorePresent();
  vaciar();
}

void DetectorRespuesta::pausar(bool pausado) {
  if (pausado == pausa) return;
  pausa = pausado;
  if (pausa) return;
  // A figure that was put in, or rested on the pause panel's controls above the
  // circle, during the pause is no answer.
  arrivals_.ignorePresent();
  if (estadoActivo) vaciar();
}

void DetectorRespuesta::vaciar() {
  if (GameController* gc = controller()) gc->borrarRespuesta();
  fill.reset();
  cambio = false;
  if (LoadingBar != nullptr) LoadingBar->setFillAmount(0);
  habilitarProgressbar = true;
}

void DetectorRespuesta::update(float dt) {
  // Under a panel the bar waits; what was in the circle before still counts after.
  if (!armado() || targets::PanelModal::cubre(*this)) return;
  if (!habilitarProgressbar || !cambio) return;
  if (fill.step(dt)) {
    habilitarProgressbar = false;
    if (GameController* gc = controller()) gc->EvaluarResultado();
    cambio = false;
    // Judged: the circle's colour and sign answer now, not the green of a full ring.
    if (LoadingBar != nullptr) LoadingBar->setFillAmount(0);
    return;
  }
  if (LoadingBar != nullptr) LoadingBar->setFillAmount(fill.share());
}

MESARION_SCRIPT(DetectorRespuesta, field("LoadingBar", &DetectorRespuesta::LoadingBar),
                field("currentAmount", &DetectorRespuesta::fill, &targets::Fill::currentAmount),
                field("speed", &DetectorRespuesta::fill, &targets::Fill::speed));

}  // namespace mesarion::game
