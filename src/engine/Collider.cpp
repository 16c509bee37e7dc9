#include "engine/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/SceneObject.h"

namespace mesarion::engine {

namespace {
std::uint64_t nextColliderId = 1;  // main thread only

// Whether a circle reaches into a box: the box's point nearest to the centre lies
// closer than the radius.
bool circleReachesBox(Vec2 centre, float radius, const Rect& box) {
  const float dx = centre.x - std::clamp(centre.x, box.left, box.right);
  const float dy = centre.y - std::clamp(centre.y, box.bottom, box.top);
  return dx * dx + dy * dy < radius * radius;
}

}  // namespace

bool WorldShape::overlaps(const WorldShape& other, float margin) const {
  const bool round = kind == ColliderShape::Circle;
  const bool otherRound = other.kind == ColliderShape::Circle;
  if (round && otherRound) {
    const float reach = radius + other.radius + margin;
    const float dx = centre.x - other.centre.x;
    const float dy = centre.y - other.centre.y;
    return dx * dx + dy * dy < reach * reach;
  }
  if (round) return circleReachesBox(centre, radius + margin, other.bounds);
  if (otherRound) return circleReachesBox(other.centre, other.radius + margin, bounds);
  const Rect grown{bounds.left - margin, bounds.bottom - margin, bounds.right + margin, bounds.top + margin};
  return grown.overlaps(other.bounds);
}

Collider::Collider() : id_(nextColliderId++) {}

WorldShape Collider::worldShape() const {
  const SceneObject& o = sceneObject();
  const Vec3 p = o.worldPosition();
  const Vec3 s = o.worldScale();
  WorldShape w;
  w.kind = shape;
  w.centre = {p.x + offset.x * s.x, p.y + offset.y * s.y};
  if (shape == ColliderShape::Circle) {
    w.radius = std::abs(size.x * s.x) * 0.5F;
    w.bounds = Rect::around(w.centre, {w.radius * 2, w.radius * 2});
  } else {
    w.bounds = Rect::around(w.centre, {size.x * s.x, size.y * s.y});
  }
  return w;
}

Rect Collider::worldBounds() const { return worldShape().bounds; }

}  // namespace mesarion::engine
