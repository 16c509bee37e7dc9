// A node of the scene tree: name, active flag, transform, owned components and
// owned children. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace mesarion::engine {

class Scene;

class SceneObject {
 public:
  SceneObject(Scene& scene, std::string name);
  ~SceneObject();
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  Scene& scene() const { return *scene_; }

  // The object's own switch, and whether it and every parent are shown.
  bool shownSelf() const { return active_; }
  bool shownOnScreen() const;
  void setShown(bool active) { active_ = active; }

  // Local placement, relative to the parent.
  Vec3 position;
  Quat rotation;
  Vec3 scale{1, 1, 1};
  // The rectangle that pictures, texts and clicks use, in local units.
  Vec2 size{100, 100};

  Vec3 worldPosition() const;
  void setWorldPosition(Vec3 world);
  Quat worldRotation() const;
  Vec3 worldScale() const;
  // The rectangle pictures, texts and clicks use, in world units.
  Rect worldRect() const;

  SceneObject* parent() const { return parent_; }
  std::size_t childCount() const { return children_.size(); }
  // nullptr when the index is out of range.
  SceneObject* child(std::size_t index) const;
  SceneObject* findChild(std::string_view name) const;
  // A child path like "Panel/Texto".
  SceneObject* findPath(std::string_view path);
  SceneObject& addChild(std::unique_ptr<SceneObject> child);
  const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }

  template <class T, class... Args>
  T& addComponent(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    adopt(std::move(owned));
    return ref;
  }

  Component& addOwnedComponent(std::unique_ptr<Component> component) {
    Component& ref = *component;
    adopt(std::move(component));
    return ref;
  }

  template <class T>
  T* getComponent() const {
    for (const auto& c : components_) {
      if (auto* typed = dynamic_cast<T*>(c.get())) return typed;
    }
    return nullptr;
  }

  // The first component of the kind on this object or any descendant, depth first.
  template <class T>
  T* findInChildren() const {
    if (auto* own = getComponent<T>()) return own;
    for (const auto& c : children_) {
      if (auto* found = c->findInChildren<T>()) return found;
    }
    return nullptr;
  }

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  void adopt(std::unique_ptr<Component> component);

  Scene* scene_;
  std::string name_;
  std::string tag_;
  bool active_ = true;
  SceneObject* parent_ = nullptr;
  std::vector<std::unique_ptr<SceneObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace mesarion::engine
