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

  // The box in the world, through its object's placement and scale.
  Rect worldBounds() const;

  BoxCollider2D();

 private:
  std::uint64_t id_;
};
}  // namespace mesarion::engine
