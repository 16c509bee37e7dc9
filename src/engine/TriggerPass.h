// Finds which active colliders overlap, and tells the scripts of both objects
// when a pair starts touching, keeps touching (once per frame) and stops.
// A collider switched off, hidden or gone counts as having left. Main thread only;
// run() is not called again from inside its own reports.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/BoxCollider2D.h"

namespace mesarion::engine {

class Scene;

class TriggerPass {
 public:
  void run(Scene& scene);
  void clear() { touching_.clear(); }

 private:
  using Key = std::pair<std::uint64_t, std::uint64_t>;
  // Keyed by the two collider ids, lower first; the pointers are only used while
  // both colliders are known to be alive in this frame.
  struct Contact {
    Key key;
    BoxCollider2D* first;
    BoxCollider2D* second;
  };
  struct LiveCollider {
    BoxCollider2D* collider;
    Rect bounds;
  };
  static bool contains(const std::vector<Contact>& sorted, const Key& key);

  // Sorted by key.
  std::vector<Contact> touching_;
  // Working lists of one run, kept so that a frame allocates nothing once they
  // have grown to the scene's size.
  std::vector<LiveCollider> live_;
  std::vector<Contact> now_;
  std::vector<Contact> previous_;
  std::vector<Contact> left_;
};

}  // namespace mesarion::engine
