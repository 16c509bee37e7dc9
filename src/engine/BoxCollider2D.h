// An axis-aligned 2D box that takes part in the trigger pass. Main thread only.
#pragma once

#include <cstdint>

#include "engine/Component.h"
#include "engine/Math.h"

namespace mesarion::engine {

class BoxCollider2D : public Component {
 public:
  Vec2 size{100, 100};
  Vec2 offset{0, 0};
  bool isTrigger = true;

  // Identity for the trigger pass's memory of touching pairs; never reused in a process.
  std::uint64_t id() const { return id_; }

  BoxCollider2D();

 private:
  std::uint64_t id_;
};

struct Rect {
  float left = 0;
  float bottom = 0;
  float right = 0;
  float top = 0;
  bool overlaps(const Rect& o) const {
    return left < o.right && o.left < right && bottom < o.top && o.bottom < top;
  }
  bool contains(Vec2 p) const { return p.x >= left && p.x <= right && p.y >= bottom && p.y <= top; }
};

}  // namespace mesarion::engine
