#include "game/DetectorRespuesta.h"

#include <cctype>
#include <charconv>

#include "engine/Collider.h"
#include "common/Log.h"
#include "engine/Scene.h"
#include "engine/Widgets.h"
#include "game/GameController.h"
#include "targets/Fill.h"
#include "targets/PanelModal.h"

namespace mesarion::game {

namespace {

// Every script reaches the exercise controller the same way: through its instance.
GameController* controller() { return GameController::instance; }

// The buttons of a panel shown over the circle touch the round area around it;
// they are the screen's controls, never an answer.
bool isControl(const engine::Collider& other) { return other.sceneObject().getComponent<engine::Button>() != nullptr; }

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
  if (isControl(other)) return;
  // Kept before the question and under a panel too: such a figure is judged later.
  if (!arrivals_.enter(*this, other)) {
    avisar(avisoActual());
    return;
  }
  const std::string& name = other.sceneObject().name();
  int figura = 0;
  if (!parseFigureNumber(name, figura)) {
    engine::log::error("El objeto '" + name + "' no tiene un número de figura");
    return;
  }
  numeros_.emplace_back(other.id(), figura);
  if (GameController* gc = controller()) gc->FiguraEntrante = figura;
  avisar(avisoActual());
}

void DetectorRespuesta::onStay(engine::Collider& other) {
  if (isControl(other)) return;
  if (!arrivals_.counts(other)) return;
  cambio = true;
  ultimoQueResta_ = other.id();
}

void DetectorRespuesta::onLeave(engine::Collider& other) {
  if (isControl(other)) return;
  const std::uint64_t id = other.id();
  std::erase_if(numeros_, [id](const auto& n) { return n.first == id; });
  if (arrivals_.leave(other)) vaciar();
  avisar(avisoActual());
}

void DetectorRespuesta::abrir() { abierto_ = true; }

void DetectorRespuesta::terminar() {
  estadoActivo = false;
  arrivals_.ignorePresent();
}

void DetectorRespuesta::activar() {
  estadoActivo = true;
  vaciar();
}

void DetectorRespuesta::pausar(bool pausado) { pausa = pausado; }

void DetectorRespuesta::vaciarBarra() {
  fill.reset();
  if (LoadingBar != nullptr) LoadingBar->setFill(0);
}

void DetectorRespuesta::vaciar() {
  if (GameController* gc = controller()) gc->borrarRespuesta();
  vaciarBarra();
  cambio = false;
  habilitarProgressbar = true;
}

DetectorRespuesta::Aviso DetectorRespuesta::avisoActual() const {
  if (!armado()) return Aviso::Ninguno;
  if (arrivals_.inside() > 1) return Aviso::UnaSola;
  if (arrivals_.inside() == 1 && arrivals_.counted() == 0) return Aviso::Levantar;
  return Aviso::Ninguno;
}

void DetectorRespuesta::avisar(Aviso aviso) {
  if (aviso == aviso_) return;
  aviso_ = aviso;
  if (GameController* gc = controller()) gc->avisoCirculo(aviso);
}

void DetectorRespuesta::ponerFiguraQueResta() {
  GameController* gc = controller();
  if (gc == nullptr) return;
  for (const auto& [id, figura] : numeros_) {
    if (id == ultimoQueResta_) gc->FiguraEntrante = figura;
  }
}

void DetectorRespuesta::update(float dt) {
  avisar(avisoActual());
  // Under a panel, and while the last answer is being told, the bar waits; what
  // rests in the circle then still counts after.
  if (!armado() || targets::PanelModal::cubre(*this)) return;
  if (GameController* gc = controller(); gc != nullptr && gc->diciendoRespuesta()) return;
  if (arrivals_.inside() > 1) {
    vaciarBarra();
    return;
  }
  if (!habilitarProgressbar || !cambio) return;
  if (fill.step(dt)) {
    habilitarProgressbar = false;
    // The figure judged is the one resting, not one that came and went beside it.
    ponerFiguraQueResta();
    if (GameController* gc = controller()) gc->EvaluarResultado();
    cambio = false;
    // Judged: the circle's colour and sign answer now, not the green of a full ring.
    if (LoadingBar != nullptr) LoadingBar->setFill(0);
    return;
  }
  if (LoadingBar != nullptr) LoadingBar->setFill(fill.share());
}

MESARION_SCRIPT(DetectorRespuesta, field("LoadingBar", &DetectorRespuesta::LoadingBar),
                field("currentAmount", &DetectorRespuesta::fill, &targets::Fill::currentAmount),
                field("speed", &DetectorRespuesta::fill, &targets::Fill::speed));

}  // namespace mesarion::game
