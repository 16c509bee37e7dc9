// Checks that an object made from a scene template has the parts the script that
// made it relies on (a child at an index, a widget or script on it). A missing
// part hides the object and throws engine::SceneError naming the scene file and
// the template, so the scene's start reports it instead of building broken
// buttons. Holds references to the object for the duration of the check. Main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/Script.h"

namespace mesarion::navigation {

class TemplateShape {
 public:
  TemplateShape(const engine::Script& owner, std::string_view templateName, engine::SceneObject& instance);

  // Throws when the scene has no template of that name, so a map or store with
  // no rows still reports a misnamed template when its scene starts.
  static void requireTemplate(const engine::Script& owner, std::string_view templateName);
  // Throws when the container for the instances is missing.
  static void requireParent(const engine::Script& owner, std::string_view templateName,
                            const engine::SceneObject* parent);

  engine::SceneObject& root() const { return instance_; }
  engine::SceneObject& child(std::size_t index) const;

  // The component on exactly this object.
  template <class C>
  C& on(engine::SceneObject& object, std::string_view what) const {
    C* found = object.getComponent<C>();
    if (found == nullptr) fail(describe(object) + " has no " + std::string(what));
    return *found;
  }
  // The first component of the kind in the object or its descendants.
  template <class C>
  C& within(engine::SceneObject& object, std::string_view what) const {
    C* found = object.findInChildren<C>();
    if (found == nullptr) fail(describe(object) + " holds no " + std::string(what));
    return *found;
  }

  [[noreturn]] void fail(const std::string& what) const;

 private:
  std::string describe(const engine::SceneObject& object) const;
  static std::string prefix(std::string_view templateName);

  const engine::Script& owner_;
  std::string templateName_;
  engine::SceneObject& instance_;
};

}  // namespace mesarion::navigation
