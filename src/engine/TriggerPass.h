// Finds which active colliders overlap, and tells the scripts of both objects
// when a pair starts touching, keeps touching (once per frame) and stops.
// A collider switched off, hidden or gone counts as having left. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

namespace mesarion::engine {

class Scene;
class BoxCollider2D;

class TriggerPass {
 public:
  void run(Scene& scene);
  void clear() { touching_.clear(); }

 private:
  // Keyed by the two collider ids, lower first; the pointers are only used while
  // both colliders are known to be alive in this frame.
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::pair<BoxCollider2D*, BoxCollider2D*>> touching_;
};

}  // namespace mesarion::engine
