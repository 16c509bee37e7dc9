// The pictures of figures a screen shows (the exercise's box of figures under the
// question): each is named "Figura" and the figure's number. With the virtual
// table on, a figure can be picked up from such a picture as from the tray.
// Main thread only.
#pragma once

#include <optional>

#include "engine/Math.h"

namespace mesarion::engine {
class Scene;
}

namespace mesarion::sim {

// The figure (1..9) whose shown picture lies under a canvas point (origin
// bottom-left, y up), or none.
std::optional<int> figurePictureAt(const engine::Scene& scene, engine::Vec2 p);

}  // namespace mesarion::sim
