#include "navigation/TemplateShape.h"

#include "engine/Scene.h"

namespace mesarion::navigation {

TemplateShape::TemplateShape(const engine::Script& owner, std::string_view templateName, engine::SceneObject& instance)
    : owner_(owner), templateName_(templateName), instance_(instance) {}

std::string TemplateShape::prefix(std::string_view templateName) {
  return "the template '" + std::string(templateName) + "'";
}

void TemplateShape::requireTemplate(const engine::Script& owner, std::string_view templateName) {
  if (!owner.scene().hasTemplate(templateName)) {
    throw engine::SceneError(owner.scene().file(),
                             prefix(templateName) + " does not exist (script on '" + owner.sceneObject().name() + "')");
  }
}

void TemplateShape::requireParent(const engine::Script& owner, std::string_view templateName,
                                  const engine::SceneObject* parent) {
  if (parent == nullptr) {
    throw engine::SceneError(
        owner.scene().file(),
        prefix(templateName) + " has no container to be placed in (script on '" + owner.sceneObject().name() + "')");
  }
}

engine::SceneObject& TemplateShape::child(std::size_t index) const {
  engine::SceneObject* found = instance_.child(index);
  if (found == nullptr) fail("root has no child " + std::to_string(index));
  return *found;
}

std::string TemplateShape::describe(const engine::SceneObject& object) const {
  // Compared by address, so children sharing a name stay distinct: the second direct child reads
  // as "child 1". A deeper object is given by its own name.
  if (&object == &instance_) return "root";
  for (std::size_t i = 0; i < instance_.childCount(); ++i) {
    if (instance_.child(i) == &object) return "child " + std::to_string(i);
  }
  return "'" + object.name() + "'";
}

void TemplateShape::fail(const std::string& what) const {
  // The half-made object must not show as a broken button.
  instance_.setShown(false);
  throw engine::SceneError(owner_.scene().file(), prefix(templateName_) + ": " + what);
}

}  // namespace mesarion::navigation
