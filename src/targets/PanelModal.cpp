#include "targets/PanelModal.h"

#include <algorithm>
#include <vector>

#include "engine/Engine.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/ScriptRegistry.h"

namespace mesarion::targets {

namespace {

std::vector<const PanelModal*>& panels() {
  static std::vector<const PanelModal*> live;
  return live;
}

bool within(const engine::SceneObject& o, const engine::SceneObject& panel) {
  for (const engine::SceneObject* p = &o; p != nullptr; p = p->parent()) {
    if (p == &panel) return true;
  }
  return false;
}

}  // namespace

void PanelModal::prepare() {
  // The mouse obeys the panels as the figures do.
  engine().setClickGate([](const engine::SceneObject& o) { return !cubre(o.scene(), o); });
  if (registered_) return;
  panels().push_back(this);
  registered_ = true;
}

void PanelModal::forget() {
  // Removal and destruction can both lead here; the flag makes the second call do nothing.
  if (!registered_) return;
  auto& live = panels();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  registered_ = false;
}

void PanelModal::onRemoved() { forget(); }

PanelModal::~PanelModal() { forget(); }

bool PanelModal::cubre(const engine::Script& target) { return cubre(target.scene(), target.sceneObject()); }

bool PanelModal::cubre(const engine::Scene& scene, const engine::SceneObject& o) {
  return std::any_of(panels().begin(), panels().end(), [&](const PanelModal* p) {
    return &p->scene() == &scene && p->sceneObject().shownOnScreen() && !within(o, p->sceneObject());
  });
}

MESARION_SCRIPT(PanelModal);

}  // namespace mesarion::targets
