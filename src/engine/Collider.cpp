/*
 * Hands out increasing collider ids and derives the world box on every call, so a moved or
 * rescaled object needs no update here.
 */
#include "engine/Collider.h"

#include "engine/SceneObject.h"

namespace mesarion::engine {

namespace {
std::uint64_t nextColliderId = 1;  // main thread only
}

Collider::Collider() : id_(nextColliderId++) {}

Rect Collider::worldBounds() const {
  const SceneObject& o = sceneObject();
  const Vec3 p = o.worldPosition();
  const Vec3 s = o.worldScale();
  return Rect::around({p.x + offset.x * s.x, p.y + offset.y * s.y}, {size.x * s.x, size.y * s.y});
}

}  // namespace mesarion::engine
