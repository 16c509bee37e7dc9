#include "engine/TriggerPass.h"

#include <vector>

#include "engine/BoxCollider2D.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Script.h"

namespace mesarion::engine {

namespace {

struct LiveCollider {
  BoxCollider2D* collider;
  Rect bounds;
};

Rect worldBounds(const BoxCollider2D& c) {
  const GameObject& o = c.gameObject();
  const Vec3 p = o.worldPosition();
  const Vec3 s = o.worldScale();
  const float cx = p.x + c.offset.x * s.x;
  const float cy = p.y + c.offset.y * s.y;
  const float hw = std::abs(c.size.x * s.x) * 0.5F;
  const float hh = std::abs(c.size.y * s.y) * 0.5F;
  return {cx - hw, cy - hh, cx + hw, cy + hh};
}

enum class Report { Enter, Stay, Exit };

// Delivers one report to every script of `self`'s object; an exception in one
// script is logged and the others still hear of it.
void deliver(Report report, BoxCollider2D& self, BoxCollider2D& other) {
  for (const auto& component : self.gameObject().components()) {
    auto* script = dynamic_cast<Script*>(component.get());
    if (script == nullptr || !script->enabled()) continue;
    try {
      switch (report) {
        case Report::Enter: script->onTriggerEnter(other); break;
        case Report::Stay: script->onTriggerStay(other); break;
        case Report::Exit: script->onTriggerExit(other); break;
      }
    } catch (const std::exception& e) {
      log::error("Error in a trigger report on '" + self.gameObject().name() + "': " + e.what());
    }
  }
}

}  // namespace

void TriggerPass::run(Scene& scene) {
  std::vector<LiveCollider> live;
  scene.forEachObject([&](GameObject& o) {
    if (!o.activeInHierarchy()) return;
    for (const auto& component : o.components()) {
      auto* c = dynamic_cast<BoxCollider2D*>(component.get());
      if (c != nullptr && c->enabled()) live.push_back({c, worldBounds(*c)});
    }
  });

  decltype(touching_) now;
  for (std::size_t i = 0; i < live.size(); ++i) {
    for (std::size_t j = i + 1; j < live.size(); ++j) {
      BoxCollider2D* a = live[i].collider;
      BoxCollider2D* b = live[j].collider;
      if (!a->isTrigger && !b->isTrigger) continue;
      if (&a->gameObject() == &b->gameObject()) continue;
      if (!live[i].bounds.overlaps(live[j].bounds)) continue;
      if (a->id() > b->id()) std::swap(a, b);
      now.emplace(std::make_pair(a->id(), b->id()), std::make_pair(a, b));
    }
  }

  // Leaves first, so a target that loses one figure and gains another in the same
  // frame ends the frame filling.
  std::vector<std::pair<BoxCollider2D*, BoxCollider2D*>> left;
  for (const auto& [key, pair] : touching_) {
    if (!now.contains(key)) left.push_back(pair);
  }
  auto previous = std::move(touching_);
  touching_ = now;
  // A pair that stopped touching because a collider was switched off or hidden is
  // still alive in the scene: objects are only removed with their scene.
  for (auto [a, b] : left) {
    deliver(Report::Exit, *a, *b);
    deliver(Report::Exit, *b, *a);
  }
  for (const auto& [key, pair] : now) {
    const Report r = previous.contains(key) ? Report::Stay : Report::Enter;
    deliver(r, *pair.first, *pair.second);
    deliver(r, *pair.second, *pair.first);
  }
}

}  // namespace mesarion::engine
