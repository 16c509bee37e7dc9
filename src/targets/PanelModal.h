// A panel that takes the table while it is shown: every target outside it (the
// answer circle, every dwell target and rest-to-press control) stops reacting,
// so a figure resting under the panel is never judged or pressed there. Put on
// the panel's object in the scene. Keeps a list of the live panels; main thread only.
#pragma once

#include "engine/Script.h"

namespace mesarion::engine {
class Scene;
class SceneObject;
}  // namespace mesarion::engine

namespace mesarion::targets {

class PanelModal : public engine::Script {
 public:
  void prepare() override;
  void onRemoved() override;
  ~PanelModal() override;

  // Whether a shown panel of the target's scene lies over the target: one that is
  // active and does not hold the target among its own objects.
  static bool cubre(const engine::Script& target);
  // The same for any object of a scene (a button the mouse clicks).
  static bool cubre(const engine::Scene& scene, const engine::SceneObject& o);

 private:
  void forget();
  bool registered_ = false;
};

}  // namespace mesarion::targets
