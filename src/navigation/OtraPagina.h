// The "more" target of a list shown a page at a time (the level map, the
// activity choice): when full it stores the next page under its key and opens
// its scene again, which then shows that page (after the last, the first). The
// list hides the target while everything fits on one page. Holds references to
// widgets of its scene. Main thread only.
#pragma once

#include <string>

#include "engine/ScriptRegistry.h"
#include "navigation/DwellSelector.h"

namespace mesarion::navigation {

class OtraPagina : public DwellSelector {
 public:
  // Set in the scene: the key of the page (PaginaMapa or PaginaActividades) and
  // the scene that shows the list.
  std::string clave;
  engine::SceneRef id_scene;

  void sceneChange();

 protected:
  void onComplete() override { sceneChange(); }

 private:
  MESARION_SCRIPT_ACCESS(OtraPagina);
};

}  // namespace mesarion::navigation
