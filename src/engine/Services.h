// Long-lived services the application hands to scripts (the speaker, the audio
// output) without the engine knowing their types. Main thread only.
#pragma once

#include <typeindex>
#include <unordered_map>

namespace mesarion::engine {

class Services {
 public:
  template <class T>
  void provide(T* service) {
    entries_[std::type_index(typeid(T))] = service;
  }

  // nullptr when nothing was provided.
  template <class T>
  T* get() const {
    auto it = entries_.find(std::type_index(typeid(T)));
    return it == entries_.end() ? nullptr : static_cast<T*>(it->second);
  }

 private:
  std::unordered_map<std::type_index, void*> entries_;
};

}  // namespace mesarion::engine
