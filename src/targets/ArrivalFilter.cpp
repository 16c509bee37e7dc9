#include "targets/ArrivalFilter.h"

#include <algorithm>

#include "engine/SceneObject.h"
#include "engine/TriggerPass.h"
#include "targets/PanelModal.h"

namespace mesarion::targets {

std::vector<ArrivalFilter::Inside>::const_iterator ArrivalFilter::find(const engine::Collider& other) const {
  return std::find_if(inside_.begin(), inside_.end(), [&](const Inside& i) { return i.collider == other.id(); });
}

bool ArrivalFilter::enter(const engine::Script& target, const engine::Collider& other) {
  // Reports reach the scripts of the collider's object; a target has one box.
  const auto* self = target.sceneObject().getComponent<engine::Collider>();
  const bool counts = (self == nullptr || engine::arrivalOf(*self, other) != engine::Arrival::Inherited) &&
                      (underPanel_ == UnderPanel::Waits || !PanelModal::cubre(target));
  // An entry left behind while the script was switched off is replaced, not doubled.
  if (const auto it = find(other); it != inside_.end()) inside_.erase(it);
  inside_.push_back({other.id(), counts});
  return counts;
}

bool ArrivalFilter::counts(const engine::Collider& other) const {
  const auto it = find(other);
  // A contact never seen entering (its script was off then) is not the target's to count.
  return it != inside_.end() && it->counts;
}

bool ArrivalFilter::leave(const engine::Collider& other) {
  const auto it = find(other);
  if (it == inside_.end()) return false;
  const bool counted = it->counts;
  inside_.erase(it);
  return counted;
}

std::size_t ArrivalFilter::counted() const {
  const auto n = std::count_if(inside_.begin(), inside_.end(), [](const Inside& i) { return i.counts; });
  return static_cast<std::size_t>(n);
}

void ArrivalFilter::ignorePresent() {
  for (Inside& i : inside_) i.counts = false;
}

}  // namespace mesarion::targets
