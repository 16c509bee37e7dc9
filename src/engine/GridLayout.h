// Places the children of its object in a grid, row by row from the top, centred
// across the object's width. Applied when children are added and on load.
// Main thread only.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"

namespace mesarion::engine {

class GridLayout : public Component {
 public:
  int columns = 4;
  Vec2 cell{150, 150};
  Vec2 spacing{20, 20};

  void apply();
};

}  // namespace mesarion::engine
