/*
 * Turns JSON scene values into field values, checking the kind before converting so that a
 * mismatch surfaces as FieldError and not as an exception of the JSON library. Names of pictures,
 * objects and scenes are then looked up through the FieldContext, and a name it does not know is a
 * FieldError too.
 */
#include "engine/ScriptRegistration.h"

#include <nlohmann/json.hpp>

#include "engine/ScriptRegistry.h"

namespace mesarion::engine {

bool registerScriptType(ScriptType type) { return ScriptRegistry::global().add(std::move(type)); }

namespace fieldjson {

WholeNumber wholeNumber(const nlohmann::json& j) {
  if (!j.is_number()) throw FieldError("expected a number");
  // A number written as 3.0 is stored as floating point and is refused here, though its value is
  // whole.
  if (!j.is_number_integer()) throw FieldError("expected a whole number");
  // is_number_integer() holds for both storage kinds, so they are told apart here: a parsed 5
  // gives {true, 5, 0} and -5 gives {false, 0, -5}.
  if (j.is_number_unsigned()) return {true, j.get<std::uint64_t>(), 0};
  return {false, 0, j.get<std::int64_t>()};
}

float floatNumber(const nlohmann::json& j) {
  if (!j.is_number()) throw FieldError("expected a number");
  return j.get<float>();
}

double doubleNumber(const nlohmann::json& j) {
  if (!j.is_number()) throw FieldError("expected a number");
  return j.get<double>();
}

bool boolean(const nlohmann::json& j) {
  if (!j.is_boolean()) throw FieldError("expected true or false");
  return j.get<bool>();
}

std::string text(const nlohmann::json& j) {
  if (!j.is_string()) throw FieldError("expected a text");
  return j.get<std::string>();
}

Picture picture(const nlohmann::json& j, FieldContext& ctx) {
  if (j.is_null()) return {};
  if (!j.is_string()) throw FieldError("expected a picture name");
  Picture p{j.get<std::string>()};
  // An empty name means no picture, as null does, and skips the lookup.
  if (!p.empty() && !ctx.pictureExists(p.name)) throw FieldError("no picture named '" + p.name + "'");
  return p;
}

SceneObject* objectPath(const nlohmann::json& j, FieldContext& ctx) {
  if (j.is_null()) return nullptr;
  if (!j.is_string()) throw FieldError("expected an object path");
  const auto path = j.get<std::string>();
  SceneObject* found = ctx.resolveObject(path);
  if (found == nullptr) throw FieldError("no object at '" + path + "'");
  return found;
}

SceneRef sceneRef(const nlohmann::json& j, FieldContext& ctx) {
  if (!j.is_string()) throw FieldError("expected the name of a scene (its file without .json, such as \"menu\")");
  const auto& name = j.get_ref<const std::string&>();
  const auto index = ctx.sceneIndex(name);
  // Tests whether there is an index, not its value, so the scene at index 0 is accepted.
  if (!index) throw FieldError("no scene named '" + name + "' in the scene list");
  return {*index};
}

std::size_t listSize(const nlohmann::json& j) {
  if (!j.is_array()) throw FieldError("expected a list");
  return j.size();
}

void forEachItem(const nlohmann::json& j, const std::function<void(const nlohmann::json&)>& read) {
  const std::size_t count = listSize(j);
  for (std::size_t i = 0; i < count; ++i) {
    try {
      read(j[i]);
    } catch (const FieldError& e) {
      // Reading stops at the first bad item. Nested lists add one prefix per level, as in "item 1:
      // item 2: " before the detail.
      throw FieldError("item " + std::to_string(i) + ": " + e.what());
    }
  }
}

}  // namespace fieldjson

}  // namespace mesarion::engine
