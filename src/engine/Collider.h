// An axis-aligned 2D box that takes part in the trigger pass. Main thread only.
#pragma once

#include <cstdint>

#include "engine/Component.h"
#include "engine/Math.h"

namespace mesarion::engine {

class Collider : public Component {
 public:
  Vec2 size{100, 100};
  Vec2 offset{0, 0};
  bool isTrigger = true;

  // Identity for the trigger pass's memory of touching pairs; never reused in a process.
  std::uint64_t id() const { return id_; }

  // The box in the world, through its object's placement and scale.
  Rect worldBounds() const;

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
