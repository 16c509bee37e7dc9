// The answer circle: a trigger area with a radial bar. It judges nothing until
// the question has been asked; from then on the one figure resting in it fills
// the bar, and the full bar asks the exercise controller to judge that figure,
// then waits until it is taken out. Two figures fill nothing: the circle says to
// leave only one. A figure that was inside when the circle was armed again (it
// stood there since the screen before, or when the round ended) is ignored until
// it has been taken out and put back; one put down under a panel
// waits for the panel to go and is judged then. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/SceneObject.h"
#include "engine/ScriptRegistry.h"
#include "targets/ArrivalFilter.h"
#include "targets/Fill.h"

namespace mesarion::game {

class DetectorRespuesta : public engine::Script {
 public:
  // What the circle has to tell the child about what rests in it.
  enum class Aviso {
    Ninguno,
    // More than one figure inside: only one can be the answer.
    UnaSola,
    // Only a figure the circle ignores is inside: it is an answer once put back.
    Levantar,
  };

  engine::Image* LoadingBar = nullptr;
  // The bar: its amount and speed are set in the scene.
  targets::Fill fill;
  bool habilitarProgressbar = true;
  bool estadoActivo = true;

  void update(float dt) override;
  void onEnter(engine::Collider& other) override;
  void onStay(engine::Collider& other) override;
  void onLeave(engine::Collider& other) override;

  bool figuraDentro() const { return cambio; }

  // The question has been asked: from now on the circle judges, and a figure
  // already resting in it starts its ring.
  void abrir();
  bool abierto() const { return abierto_; }
  // The round is over: what is inside now (the figure judged last) is no answer to
  // the next round until it is taken out; one put down while the end panel is up is.
  void terminar();
  // Arms the circle for a new round with an empty bar.
  void activar();
  // While paused the circle neither fills nor judges; what rests in it then is
  // judged once the pause is over.
  void pausar(bool pausado);
  bool enPausa() const { return pausa; }
  Aviso aviso() const { return aviso_; }

 private:
  MESARION_SCRIPT_ACCESS(DetectorRespuesta);

  bool armado() const { return abierto_ && estadoActivo && !pausa; }
  // What taking the figure out does: a white circle and an empty bar, ready to judge.
  void vaciar();
  void vaciarBarra();
  Aviso avisoActual() const;
  void avisar(Aviso aviso);
  // The number of the figure that last stayed, when its name is one.
  void ponerFiguraQueResta();

  bool cambio = false;
  bool pausa = false;
  bool abierto_ = false;
  Aviso aviso_ = Aviso::Ninguno;
  targets::ArrivalFilter arrivals_{targets::ArrivalFilter::UnderPanel::Waits};
  // The figure numbers of the contacts inside whose names are numbers.
  std::vector<std::pair<std::uint64_t, int>> numeros_;
  std::uint64_t ultimoQueResta_ = 0;
};

// A figure's number from its object's name: signed decimal, white space around it allowed.
bool parseFigureNumber(const std::string& name, int& number);

}  // namespace mesarion::game
