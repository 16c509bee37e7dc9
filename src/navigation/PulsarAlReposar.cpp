#include "navigation/PulsarAlReposar.h"

#include "engine/Engine.h"
#include "engine/SceneObject.h"

namespace mesarion::navigation {

void PulsarAlReposar::onComplete() {
  // Once per resting: the full bar stays full while the figure stays.
  if (used_) return;
  used_ = true;
  engine::Button* control = boton != nullptr ? boton : sceneObject().getComponent<engine::Button>();
  if (control == nullptr || !control->enabled() || !sceneObject().activeInHierarchy()) return;
  engine().setSelectedObject(&control->sceneObject());
  control->click();
}

MESARION_SCRIPT(PulsarAlReposar, MESARION_DWELL_FIELDS(PulsarAlReposar), field("boton", &PulsarAlReposar::boton));

}  // namespace mesarion::navigation
