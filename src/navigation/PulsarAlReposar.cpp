#include "navigation/PulsarAlReposar.h"

#include "engine/Engine.h"
#include "engine/SceneObject.h"

namespace mesarion::navigation {

void PulsarAlReposar::onComplete() {
  engine::Button* control = boton != nullptr ? boton : sceneObject().getComponent<engine::Button>();
  if (control == nullptr || !control->enabled() || !sceneObject().shownOnScreen()) return;
  engine().setSelectedObject(&control->sceneObject());
  // The control answers for itself (a refused purchase is no "¡Listo!"), so the
  // ring says nothing of its own once it has been used.
  showText("");
  control->click();
}

MESARION_SCRIPT(PulsarAlReposar, MESARION_DWELL_FIELDS(PulsarAlReposar), field("boton", &PulsarAlReposar::boton));

}  // namespace mesarion::navigation
