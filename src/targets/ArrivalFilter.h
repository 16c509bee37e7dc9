// Which colliders inside a target count for it. A figure only fills a target it
// was brought to: one that was already resting where the target appeared, that
// stood on the table since the screen before, or that was put down while a panel
// lay over the target, is ignored until it leaves;
// its stays do not fill and its leave empties nothing. Every target keeps one and
// feeds it its trigger reports. Holds collider ids only. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/Collider.h"
#include "engine/Script.h"

namespace mesarion::targets {

class ArrivalFilter {
 public:
  // In the target's enter report: whether this contact counts.
  bool enter(const engine::Script& target, const engine::Collider& other);
  // In a stay report: whether the contact counts.
  bool counts(const engine::Collider& other) const;
  // In a leave report: whether the leave counts. The contact is forgotten either way.
  bool leave(const engine::Collider& other);
  // The target has been armed again under whatever is inside: all of it is
  // ignored until it leaves.
  void ignorePresent();

 private:
  struct Inside {
    std::uint64_t collider;
    bool counts;
  };
  // Where the collider's contact is kept, or none.
  std::vector<Inside>::const_iterator find(const engine::Collider& other) const;

  std::vector<Inside> inside_;
};

}  // namespace mesarion::targets
