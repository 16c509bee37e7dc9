// A 2D shape that takes part in the trigger pass: an axis-aligned box, or a circle
// (a round target counts where it is drawn, its corners do not). Main thread only.
#pragma once

#include <cstdint>

#include "engine/Component.h"
#include "engine/Math.h"

namespace mesarion::engine {

enum class ColliderShape { Box, Circle };

// A collider's shape where it stands in the world.
struct WorldShape {
  ColliderShape kind = ColliderShape::Box;
  Rect bounds;  // the box, or the square around the circle
  Vec2 centre;
  float radius = 0;  // a circle's; 0 for a box

  // Whether the two overlap, or lie less than `margin` world units apart (with 0
  // they must truly overlap: edges that only meet do not).
  bool overlaps(const WorldShape& other, float margin = 0) const;
};

class Collider : public Component {
 public:
  ColliderShape shape = ColliderShape::Box;
  // The box's width and height; a circle is size.x across.
  Vec2 size{100, 100};
  Vec2 offset{0, 0};
  bool isTrigger = true;

  // Identity for the trigger pass's memory of touching pairs; never reused in a process.
  std::uint64_t id() const { return id_; }

  // The box in the world, through its object's placement and scale; for a circle,
  // the square around it.
  Rect worldBounds() const;
  // The shape in the world; a circle's radius follows the object's x scale.
  WorldShape worldShape() const;
  bool overlaps(const Collider& other, float margin = 0) const {
    return worldShape().overlaps(other.worldShape(), margin);
  }

  // Stamped by the trigger pass of its scene: the pass since which this collider has
  // been live without a break (its object active in the hierarchy and it enabled),
  // and the last pass it was live in; 0 for never. Read in a pass's reports, they
  // tell whether either side of a new contact was already there in the pass before.
  std::uint64_t liveSince() const { return liveSince_; }
  std::uint64_t lastLivePass() const { return lastLivePass_; }
  // Live in the last pass it took part in, and not in the one before.
  bool justBecameLive() const { return lastLivePass_ != 0 && liveSince_ == lastLivePass_; }

  // Set by the collider's owner when what it stands for was already there before its
  // scene began (a figure left on the table from the screen before); see arrivalOf.
  bool carried() const { return carried_; }
  void setCarried(bool carried) { carried_ = carried; }

  Collider();

 private:
  friend class TriggerPass;

  std::uint64_t id_;
  std::uint64_t liveSince_ = 0;
  std::uint64_t lastLivePass_ = 0;
  bool carried_ = false;
};
}  // namespace mesarion::engine
