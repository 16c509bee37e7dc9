// Base of everything an object carries: widgets, colliders, audio, camera and scripts.
// Owned by its SceneObject; main thread only.
#pragma once

namespace mesarion::engine {

class SceneObject;

class Component {
 public:
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  SceneObject& sceneObject() const { return *owner_; }

  bool enabled() const { return enabled_; }
  void setEnabled(bool on) { enabled_ = on; }

 protected:
  Component() = default;

 private:
  friend class SceneObject;
  SceneObject* owner_ = nullptr;
  bool enabled_ = true;
};

}  // namespace mesarion::engine
