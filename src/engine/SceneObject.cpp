#include "engine/SceneObject.h"

#include <algorithm>

#include "engine/Scene.h"

namespace mesarion::engine {

SceneObject::SceneObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

// Members are destroyed in reverse order of declaration, so an object's components go before its
// children.
SceneObject::~SceneObject() = default;

bool SceneObject::shownOnScreen() const {
  for (const SceneObject* o = this; o != nullptr; o = o->parent_) {
    if (!o->active_) return false;
  }
  return true;
}

Vec3 SceneObject::worldPosition() const {
  if (parent_ == nullptr) return position;
  const Vec3 s = parent_->worldScale();
  const Vec3 scaled{position.x * s.x, position.y * s.y, position.z * s.z};
  return parent_->worldPosition() + parent_->worldRotation().rotate(scaled);
}

void SceneObject::setWorldPosition(Vec3 world) {
  if (parent_ == nullptr) {
    position = world;
    return;
  }
  const Quat r = parent_->worldRotation();
  const Quat inverse{r.w, -r.x, -r.y, -r.z};
  const Vec3 local = inverse.rotate(world - parent_->worldPosition());
  const Vec3 s = parent_->worldScale();
  auto divide = [](float v, float by) { return by != 0.0F ? v / by : 0.0F; };
  position = {divide(local.x, s.x), divide(local.y, s.y), divide(local.z, s.z)};
}

Quat SceneObject::worldRotation() const { return parent_ == nullptr ? rotation : parent_->worldRotation() * rotation; }

Vec3 SceneObject::worldScale() const {
  if (parent_ == nullptr) return scale;
  const Vec3 p = parent_->worldScale();
  return {p.x * scale.x, p.y * scale.y, p.z * scale.z};
}

Rect SceneObject::worldRect() const {
  const Vec3 s = worldScale();
  // Rotation is left out; only position and scale shape the rectangle.
  return Rect::around(worldPosition().xy(), {size.x * s.x, size.y * s.y});
}

SceneObject* SceneObject::child(std::size_t index) const {
  return index < children_.size() ? children_[index].get() : nullptr;
}

SceneObject* SceneObject::findChild(std::string_view name) const {
  for (const auto& c : children_) {
    if (c->name() == name) return c.get();
  }
  return nullptr;
}

// An empty path returns this object, and so "Panel/" finds the same child as "Panel".
SceneObject* SceneObject::findPath(std::string_view path) {
  SceneObject* at = this;
  while (at != nullptr && !path.empty()) {
    const auto slash = path.find('/');
    at = at->findChild(path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return at;
}

SceneObject& SceneObject::addChild(std::unique_ptr<SceneObject> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
  // The reference survives growth of the vector, which moves only the owning pointers.
  return *children_.back();
}

void SceneObject::adopt(std::unique_ptr<Component> component) {
  component->owner_ = this;
  components_.push_back(std::move(component));
}

}  // namespace mesarion::engine
