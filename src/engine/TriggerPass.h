// Finds which active colliders overlap, and tells the scripts of both objects
// when a pair starts touching, keeps touching (once per frame) and stops.
// A pair that touches goes on touching until it lies kStayMargin apart, so a
// tracker's jitter at an edge does not make it leave and enter again and again.
// A collider switched off, hidden or gone counts as having left. Each run also
// stamps every live collider with the pass since which it has been live, so a
// target can tell a figure that moved onto it from one it appeared under.
// Main thread only; run() is not called again from inside its own reports.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/Collider.h"

namespace mesarion::engine {

class Scene;
class Script;

// How the contact of an enter report came about, for a target that must only act
// on figures brought to it while it was there.
enum class Arrival {
  // Both were live in the pass before: `other` moved onto `self`.
  MovedIn,
  // `other` has just become live (put down), and is not carried.
  PutDown,
  // `self` has just appeared under an `other` that was already live, or `other`
  // has just become live and is carried from before the scene.
  Inherited,
};

// Meaningful in the reports of a pass, for the two colliders of one of its contacts.
Arrival arrivalOf(const Collider& self, const Collider& other);

class TriggerPass {
 public:
  // World units (pixels of the canvas) by which a touching pair may drift apart
  // before it leaves: more than the few pixels a tracker's estimate of a still marker
  // wanders (±3), far less than a figure's size, so sliding a figure off is seen.
  static constexpr float kStayMargin = 8.0F;

  void run(Scene& scene);
  void clear() { touching_.clear(); }

 private:
  using Key = std::pair<std::uint64_t, std::uint64_t>;
  // Keyed by the two collider ids, lower first; the pointers are only used while
  // both colliders are known to be alive in this frame.
  struct Contact {
    Key key;
    Collider* first;
    Collider* second;
  };
  struct LiveCollider {
    Collider* collider;
    WorldShape shape;
  };
  static bool contains(const std::vector<Contact>& sorted, const Key& key);

  // Sorted by key.
  std::vector<Contact> touching_;
  // The number of the run under way; the first is 1, and 0 on a collider means never.
  std::uint64_t pass_ = 0;
  // Working lists of one run, kept so that a frame allocates nothing once they
  // have grown to the scene's size.
  std::vector<LiveCollider> live_;
  std::vector<Contact> now_;
  std::vector<Contact> previous_;
  std::vector<Contact> left_;
  std::vector<Script*> scripts_;
};

}  // namespace mesarion::engine
