// Which colliders inside a target count for it. A figure only fills a target it
// was brought to: one that was already resting where the target appeared, or that
// stood on the table since the screen before, is ignored until it leaves; so is,
// for a control, one put down while a panel lay over it (the answer circle keeps
// such a figure, to judge it once the panel has gone). An ignored figure's stays
// do not fill and its leave empties nothing. Every target keeps one and feeds it
// its trigger reports. Holds collider ids only. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/Collider.h"
#include "engine/Script.h"

namespace mesarion::targets {

class ArrivalFilter {
 public:
  // What becomes of a figure put down while a panel lies over the target.
  enum class UnderPanel {
    // Ignored until it leaves: a control is not pressed through a panel.
    Ignored,
    // Counts: the target waits for the panel to go and then takes it.
    Waits,
  };

  explicit ArrivalFilter(UnderPanel underPanel = UnderPanel::Ignored) : underPanel_(underPanel) {}

  // In the target's enter report: whether this contact counts.
  bool enter(const engine::Script& target, const engine::Collider& other);
  // In a stay report: whether the contact counts.
  bool counts(const engine::Collider& other) const;
  // In a leave report: whether the leave counts. The contact is forgotten either way.
  bool leave(const engine::Collider& other);
  // The target has been armed again under whatever is inside: all of it is
  // ignored until it leaves.
  void ignorePresent();

  // Contacts inside, counted or not, and those that count.
  std::size_t inside() const { return inside_.size(); }
  std::size_t counted() const;

 private:
  struct Inside {
    std::uint64_t collider;
    bool counts;
  };
  // Where the collider's contact is kept, or none.
  std::vector<Inside>::const_iterator find(const engine::Collider& other) const;

  UnderPanel underPanel_;
  std::vector<Inside> inside_;
};

}  // namespace mesarion::targets
