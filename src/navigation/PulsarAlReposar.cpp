#include "navigation/PulsarAlReposar.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"

namespace mesarion::navigation {

void PulsarAlReposar::onComplete() {
  // Once per resting: the full bar stays full while the figure stays.
  if (used_) return;
  used_ = true;
  engine::Button* control = boton != nullptr ? boton : gameObject().getComponent<engine::Button>();
  if (control == nullptr || !control->enabled() || !gameObject().activeInHierarchy()) return;
  engine().setSelectedObject(&control->gameObject());
  control->click();
}

MESARION_SCRIPT(PulsarAlReposar, MESARION_DWELL_FIELDS(PulsarAlReposar), field("boton", &PulsarAlReposar::boton));

}  // namespace mesarion::navigation
