/*
 * Forms a tree in which each object owns its children and components and points back to its
 * parent. World placement is not stored: every call climbs to the root and combines the local
 * values on the way, so moving a parent moves everything below it at once.
 */
#include "engine/GameObject.h"

#include <algorithm>

#include "engine/Scene.h"

namespace mesarion::engine {

GameObject::GameObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

GameObject::~GameObject() = default;

// One inactive ancestor is enough to make the whole branch inactive.
bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o != nullptr; o = o->parent_) {
    if (!o->active_) return false;
  }
  return true;
}

Vec3 GameObject::worldPosition() const {
  if (parent_ == nullptr) return localPosition;
  const Vec3 s = parent_->worldScale();
  const Vec3 scaled{localPosition.x * s.x, localPosition.y * s.y, localPosition.z * s.z};
  // The parent's scale applies first, then its rotation, then its position; setWorldPosition
  // undoes them in the opposite order.
  return parent_->worldPosition() + parent_->worldRotation().rotate(scaled);
}

void GameObject::setWorldPosition(Vec3 world) {
  if (parent_ == nullptr) {
    localPosition = world;
    return;
  }
  const Quat r = parent_->worldRotation();
  // The conjugate equals the inverse only for a unit quaternion, so rotations have to stay
  // normalised.
  const Quat inverse{r.w, -r.x, -r.y, -r.z};
  const Vec3 local = inverse.rotate(world - parent_->worldPosition());
  const Vec3 s = parent_->worldScale();
  auto divide = [](float v, float by) { return by != 0.0F ? v / by : 0.0F; };
  // With an unrotated parent at x 100 and scale 2, world x 140 becomes local 20. An axis scaled to
  // zero has no inverse and gets 0.
  localPosition = {divide(local.x, s.x), divide(local.y, s.y), divide(local.z, s.z)};
}

Quat GameObject::worldRotation() const {
  return parent_ == nullptr ? localRotation : parent_->worldRotation() * localRotation;
}

Vec3 GameObject::worldScale() const {
  if (parent_ == nullptr) return localScale;
  const Vec3 p = parent_->worldScale();
  return {p.x * localScale.x, p.y * localScale.y, p.z * localScale.z};
}

Rect GameObject::worldRect() const {
  const Vec3 s = worldScale();
  return Rect::around(worldPosition().xy(), {size.x * s.x, size.y * s.y});
}

GameObject* GameObject::child(std::size_t index) const {
  return index < children_.size() ? children_[index].get() : nullptr;
}

GameObject* GameObject::findChild(std::string_view name) const {
  for (const auto& c : children_) {
    if (c->name() == name) return c.get();
  }
  return nullptr;
}

// "a/b" finds child a, then b below it; an empty path gives this object, and a missing step gives
// null.
GameObject* GameObject::findPath(std::string_view path) {
  GameObject* at = this;
  while (at != nullptr && !path.empty()) {
    const auto slash = path.find('/');
    at = at->findChild(path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return at;
}

GameObject& GameObject::addChild(std::unique_ptr<GameObject> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
  return *children_.back();
}

// Looks among direct children only. The caller receives ownership, and dropping the result
// destroys the whole branch.
std::unique_ptr<GameObject> GameObject::detachChild(GameObject& child) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [&](const auto& c) { return c.get() == &child; });
  if (it == children_.end()) return nullptr;
  auto owned = std::move(*it);
  children_.erase(it);
  owned->parent_ = nullptr;
  return owned;
}

void GameObject::adopt(std::unique_ptr<Component> component) {
  component->owner_ = this;
  components_.push_back(std::move(component));
}

}  // namespace mesarion::engine
