// Base of everything an object carries: widgets, colliders, audio, camera and scripts.
// Owned by its GameObject; main thread only.
#pragma once

namespace mesarion::engine {

class GameObject;

class Component {
 public:
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& gameObject() const { return *owner_; }

  bool enabled() const { return enabled_; }
  void setEnabled(bool on) { enabled_ = on; }

 protected:
  Component() = default;

 private:
  friend class GameObject;
  GameObject* owner_ = nullptr;
  bool enabled_ = true;
};

}  // namespace mesarion::engine
