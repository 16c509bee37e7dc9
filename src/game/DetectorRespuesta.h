// The answer circle: a trigger area with a radial bar. A figure brought into it
// becomes the exercise's candidate answer; while such a figure stays the bar
// fills; when full it asks the exercise controller to judge, then waits until the
// figure is taken out. A figure that was inside when the circle was armed (the
// scene began under it, a pause ended, a level was replayed) is ignored until it
// has been taken out and put back. Main thread only.
#pragma once

#include "engine/SceneObject.h"
#include "engine/ScriptRegistry.h"
#include "targets/ArrivalFilter.h"
#include "targets/Fill.h"

namespace mesarion::game {

class DetectorRespuesta : public engine::Script {
 public:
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

  // Arms the circle for a new round: an empty bar, and whatever is inside ignored
  // until it is taken out.
  void activar();
  // While paused the circle neither fills nor takes answers; resuming arms it again
  // for the round under way.
  void pausar(bool pausado);
  bool enPausa() const { return pausa; }

 private:
  MESARION_SCRIPT_ACCESS(DetectorRespuesta);

  bool armado() const { return estadoActivo && !pausa; }
  // What taking the figure out does: a white circle and an empty bar, ready to judge.
  void vaciar();

  bool cambio = false;
  bool pausa = false;
  targets::ArrivalFilter arrivals_;
};

// A figure's number from its object's name: signed decimal, white space around it allowed.
bool parseFigureNumber(const std::string& name, int& number);

}  // namespace mesarion::game
