#include "engine/Scene.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/GridLayout.h"
#include "common/Log.h"
#include "engine/SceneList.h"
#include "engine/SceneLoader.h"
#include "engine/Script.h"

namespace mesarion::engine {

namespace {

// Frame times add up in float steps; a routine due "now" must not wait a frame for rounding.
constexpr double kTimeEpsilon = 1e-5;

// An error escaping a hook ends that hook only; the frame goes on.
template <class Fn>
void guarded(Script& script, const char* hook, Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    log::error(std::string("Error in ") + hook + " of a script on '" + script.sceneObject().name() + "': " + e.what());
  }
}

}  // namespace

Scene::Scene(Engine& engine, std::string name, std::string file)
    : engine_(&engine), name_(std::move(name)), file_(std::move(file)) {}

// Defined here because the header only forward-declares json, and destroying templates_ needs the
// full type.
Scene::~Scene() = default;

SceneObject& Scene::createObject(std::string name) {
  return addRoot(std::make_unique<SceneObject>(*this, std::move(name)));
}

SceneObject& Scene::addRoot(std::unique_ptr<SceneObject> object) {
  roots_.push_back(std::move(object));
  return *roots_.back();
}

SceneObject* Scene::find(std::string_view path) const {
  const auto slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  // Several roots may share a name: when the rest of the path is not under the first match, the
  // search goes on to the next.
  for (const auto& root : roots_) {
    if (root->name() != first) continue;
    if (slash == std::string_view::npos) return root.get();
    if (SceneObject* found = root->findPath(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

// The result points into templates_ or the scene list; addTemplate may move the former, so use the
// pointer before adding another.
const nlohmann::json* Scene::findTemplate(std::string_view name) const {
  auto own = std::find_if(templates_.begin(), templates_.end(), [&](const auto& t) { return t.first == name; });
  if (own != templates_.end()) return &own->second;
  const auto& shared = engine_->sceneList().templates;
  auto found = shared.find(name);
  return found == shared.end() ? nullptr : &*found;
}

void Scene::addTemplate(std::string name, nlohmann::json description) {
  templates_.emplace_back(std::move(name), std::move(description));
}

SceneObject& Scene::instantiate(std::string_view templateName, SceneObject& parent) {
  const nlohmann::json* description = findTemplate(templateName);
  if (description == nullptr) {
    throw SceneError(file_, "no template named '" + std::string(templateName) + "'");
  }
  SceneLoader loader(*this, file_);
  std::vector<Script*> made;
  SceneObject& object = loader.instantiate(*description, "templates/" + std::string(templateName), parent, made);
  // The parent has gained a child, so its grid is laid out again before the hooks run and see the
  // copy.
  if (auto* layout = parent.getComponent<GridLayout>()) layout->apply();
  for (Script* s : made) guarded(*s, "prepare", [&] { s->prepare(); });
  // Queued after the prepare calls: a copy instantiated from inside a prepare enters the queue,
  // and so starts, ahead of this one.
  unstarted_.insert(unstarted_.end(), made.begin(), made.end());
  return object;
}

Camera* Scene::mainCamera() const {
  Camera* found = nullptr;
  forEachObject([&](SceneObject& o) {
    // A tagged object without a Camera leaves found null, so a later tagged object can still
    // supply one.
    if (found == nullptr && o.tag() == "MainCamera") found = o.getComponent<Camera>();
  });
  return found;
}

void Scene::forEachObject(const std::function<void(SceneObject&)>& fn) const {
  // The frame walks the tree several times; the outermost walk reuses one stack.
  std::vector<SceneObject*> own;
  const bool outermost = !walking_;
  std::vector<SceneObject*>& stack = outermost ? walkStack_ : own;
  stack.clear();
  struct Walk {
    bool& walking;
    bool outermost;
    // Runs on an exception from fn too; otherwise walking_ would stay true and later walks would
    // give up the shared stack.
    ~Walk() {
      if (outermost) walking = false;
    }
  } walk{walking_, outermost};
  walking_ = true;
  // Pushed last to first, so the first root is popped first and tree order holds.
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    fn(*o);
    // Children are read after fn, so those fn adds to this object are visited too. Objects still
    // on the stack are plain pointers, and fn must not destroy them.
    const auto& kids = o->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(it->get());
  }
}

std::vector<Script*> Scene::scripts() const {
  std::vector<Script*> out;
  collectScripts(out);
  return out;
}

void Scene::collectScripts(std::vector<Script*>& out) const {
  out.clear();
  forEachObject([&](SceneObject& o) {
    for (const auto& c : o.components()) {
      if (auto* s = dynamic_cast<Script*>(c.get())) out.push_back(s);
    }
  });
}

void Scene::startRoutine(float seconds, std::function<void()> fn) {
  // A negative delay counts as zero. At time 2.0 a delay of 0.5 is due at 2.5, and the rising
  // order number settles ties.
  routines_.push_back({time_ + std::max(0.0F, seconds), routineOrder_++, std::move(fn)});
}

void Scene::runDueRoutines() {
  // Take the due ones out first: a routine may start another.
  std::vector<Routine> due;
  auto split = std::stable_partition(routines_.begin(), routines_.end(),
                                     [&](const Routine& r) { return r.due > time_ + kTimeEpsilon; });
  std::move(split, routines_.end(), std::back_inserter(due));
  routines_.erase(split, routines_.end());
  std::sort(due.begin(), due.end(),
            [](const Routine& a, const Routine& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
  for (auto& r : due) {
    try {
      r.fn();
    } catch (const std::exception& e) {
      log::error(std::string("Error in a delayed routine of scene '") + name_ + "': " + e.what());
    }
  }
}

void Scene::startScripts() {
  // One snapshot serves both loops, so every prepare has run before the first start. Scripts
  // instantiated meanwhile are not in it and wait in unstarted_.
  const auto all = scripts();
  for (Script* s : all) guarded(*s, "prepare", [&] { s->prepare(); });
  for (Script* s : all) guarded(*s, "start", [&] { s->start(); });
}

void Scene::startPendingScripts() {
  // Taken out first, since a start may instantiate more and add to unstarted_; those wait for the
  // next call.
  auto pending = std::move(unstarted_);
  unstarted_.clear();
  for (Script* s : pending) guarded(*s, "start", [&] { s->start(); });
}

void Scene::endScripts() {
  for (Script* s : scripts()) guarded(*s, "onRemoved", [&] { s->onRemoved(); });
  // Cleared after the hooks, so a routine started by an onRemoved is dropped as well.
  routines_.clear();
  triggers_.clear();
}

}  // namespace mesarion::engine
