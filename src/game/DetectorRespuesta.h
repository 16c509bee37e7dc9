// The answer circle: a trigger area with a radial bar. A figure that enters
// becomes the exercise's candidate answer; while a figure stays the bar fills;
// when full it asks the exercise controller to judge, then waits until the
// figure is taken out. Main thread only.
#pragma once

#include "engine/GameObject.h"
#include "engine/ScriptRegistry.h"

namespace mesarion::game {

class DetectorRespuesta : public engine::Script {
 public:
  engine::Image* LoadingBar = nullptr;
  float currentAmount = 0;
  bool habilitarProgressbar = true;
  bool estadoActivo = true;

  void update(float dt) override;
  void onTriggerEnter(engine::BoxCollider2D& other) override;
  void onTriggerStay(engine::BoxCollider2D& other) override;
  void onTriggerExit(engine::BoxCollider2D& other) override;

  bool figuraDentro() const { return cambio; }

 private:
  MESARION_SCRIPT_ACCESS(DetectorRespuesta);

  float speed = 0;
  bool cambio = false;
};

// A figure's number from its object's name: signed decimal, white space around it allowed.
bool parseFigureNumber(const std::string& name, int& number);

}  // namespace mesarion::game
