#include "engine/TriggerPass.h"

#include <algorithm>
#include <vector>

#include "engine/Collider.h"
#include "engine/SceneObject.h"
#include "common/Log.h"
#include "engine/Scene.h"
#include "engine/Script.h"

namespace mesarion::engine {

namespace {

enum class Report { Enter, Stay, Exit };

// Delivers one report to every script of `self`'s object; an exception in one
// script is logged and the others still hear of it.
// The scripts are listed first: a report that gives the object another component
// must not pull the list from under the loop. `scripts` is working room of the pass.
void deliver(Report report, Collider& self, Collider& other, std::vector<Script*>& scripts) {
  scripts.clear();
  for (const auto& component : self.sceneObject().components()) {
    if (auto* script = dynamic_cast<Script*>(component.get())) scripts.push_back(script);
  }
  for (Script* script : scripts) {
    if (!script->enabled()) continue;
    try {
      switch (report) {
        case Report::Enter: script->onEnter(other); break;
        case Report::Stay: script->onStay(other); break;
        case Report::Exit: script->onLeave(other); break;
      }
    } catch (const std::exception& e) {
      log::error("Error in a trigger report on '" + self.sceneObject().name() + "': " + e.what());
    }
  }
}

}  // namespace

Arrival arrivalOf(const Collider& self, const Collider& other) {
  if (other.justBecameLive()) return other.carried() ? Arrival::Inherited : Arrival::PutDown;
  if (self.justBecameLive()) return Arrival::Inherited;
  return Arrival::MovedIn;
}

bool TriggerPass::contains(const std::vector<Contact>& sorted, const Key& key) {
  const auto it =
      std::lower_bound(sorted.begin(), sorted.end(), key, [](const Contact& c, const Key& k) { return c.key < k; });
  return it != sorted.end() && it->key == key;
}

void TriggerPass::run(Scene& scene) {
  ++pass_;
  live_.clear();
  scene.forEachObject([&](SceneObject& o) {
    if (!o.shownOnScreen()) return;
    for (const auto& component : o.components()) {
      auto* c = dynamic_cast<Collider*>(component.get());
      if (c == nullptr || !c->enabled()) continue;
      // A collider missing from the pass before starts a new live span here.
      const bool continues = c->lastLivePass_ != 0 && c->lastLivePass_ + 1 == pass_;
      if (!continues) c->liveSince_ = pass_;
      c->lastLivePass_ = pass_;
      live_.push_back({c, c->worldShape()});
    }
  });

  now_.clear();
  for (std::size_t i = 0; i < live_.size(); ++i) {
    for (std::size_t j = i + 1; j < live_.size(); ++j) {
      Collider* a = live_[i].collider;
      Collider* b = live_[j].collider;
      if (!a->isTrigger && !b->isTrigger) continue;
      if (&a->sceneObject() == &b->sceneObject()) continue;
      if (a->id() > b->id()) std::swap(a, b);
      const Key key{a->id(), b->id()};
      const float margin = contains(touching_, key) ? kStayMargin : 0.0F;
      if (!live_[i].shape.overlaps(live_[j].shape, margin)) continue;
      now_.push_back({key, a, b});
    }
  }
  // Reports go out in key order, whatever the order of the tree.
  std::sort(now_.begin(), now_.end(), [](const Contact& x, const Contact& y) { return x.key < y.key; });

  // Leaves first, so a target that loses one figure and gains another in the same
  // frame ends the frame filling.
  left_.clear();
  for (const Contact& c : touching_) {
    if (!contains(now_, c.key)) left_.push_back(c);
  }
  // Copies into the room the lists already have; the reports below read the
  // working lists, so a report that clears the pass (its scene ending) is safe.
  previous_ = touching_;
  touching_ = now_;
  // A pair that stopped touching because a collider was switched off or hidden is
  // still alive in the scene: objects are only removed with their scene.
  for (const Contact& c : left_) {
    deliver(Report::Exit, *c.first, *c.second, scripts_);
    deliver(Report::Exit, *c.second, *c.first, scripts_);
  }
  for (const Contact& c : now_) {
    const Report r = contains(previous_, c.key) ? Report::Stay : Report::Enter;
    deliver(r, *c.first, *c.second, scripts_);
    deliver(r, *c.second, *c.first, scripts_);
  }
}

}  // namespace mesarion::engine
