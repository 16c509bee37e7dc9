/*
 * Numbers each box from one process-wide counter and works out its world rectangle: the object's
 * scale stretches offset and size, and rotation is left out.
 */
#include "engine/BoxCollider2D.h"

#include "engine/GameObject.h"

namespace mesarion::engine {

namespace {
std::uint64_t nextColliderId = 1;  // main thread only
}

BoxCollider2D::BoxCollider2D() : id_(nextColliderId++) {}

Rect BoxCollider2D::worldBounds() const {
  const GameObject& o = gameObject();
  const Vec3 p = o.worldPosition();
  const Vec3 s = o.worldScale();
  return Rect::around({p.x + offset.x * s.x, p.y + offset.y * s.y}, {size.x * s.x, size.y * s.y});
}

}  // namespace mesarion::engine
