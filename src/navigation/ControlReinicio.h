// Wipes the stored player settings whenever its scene starts; the game database
// (levels, stars, badges, bought products) is left as it is. Holds nothing.
// Main thread only.
#pragma once

#include "engine/ScriptRegistry.h"

namespace mesarion::navigation {

class ControlReinicio : public engine::Script {
 public:
  // In the first start step, so no script of the scene sees the old settings.
  void prepare() override;
};

}  // namespace mesarion::navigation
