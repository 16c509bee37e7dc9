// An orthographic camera looking down +z at the 2D world. Main thread only.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"

namespace mesarion::engine {

class Camera : public Component {
 public:
  // World units visible from the bottom to the top of the screen.
  float viewHeight = 720.0F;

  // A screen point (pixels from the bottom-left corner, z = distance in front of
  // the camera) to the world point it shows, for a screen of the given size.
  Vec3 screenToCanvas(Vec3 screenPoint, Vec2 screenSize) const;
  Vec3 canvasToScreen(Vec3 worldPoint, Vec2 screenSize) const;
};

}  // namespace mesarion::engine
