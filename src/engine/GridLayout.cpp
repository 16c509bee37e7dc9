#include "engine/GridLayout.h"

#include <algorithm>

#include "engine/SceneObject.h"

namespace mesarion::engine {

void GridLayout::apply() {
  SceneObject& o = sceneObject();
  const int cols = std::max(1, columns);
  const auto count = static_cast<int>(o.childCount());
  const int usedCols = std::min(cols, std::max(1, count));
  const float stepX = cell.x + spacing.x;
  const float stepY = cell.y + spacing.y;
  const float firstX = -0.5F * static_cast<float>(usedCols - 1) * stepX;
  const float firstY = o.size.y * 0.5F - cell.y * 0.5F;
  for (int i = 0; i < count; ++i) {
    SceneObject* child = o.child(static_cast<std::size_t>(i));
    const int col = i % cols;
    const int row = i / cols;
    child->position = {firstX + static_cast<float>(col) * stepX, firstY - static_cast<float>(row) * stepY,
                       child->position.z};
  }
}

}  // namespace mesarion::engine
