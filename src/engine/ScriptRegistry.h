// The registry of script types: for each, how to make one, the fields a scene
// file may set and the public operations a control may be bound to. Filled by
// static registrations (MESARION_SCRIPT) before main; read-only afterwards.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/SceneObject.h"
#include "engine/Script.h"
#include "engine/Widgets.h"

namespace mesarion::engine {

// A scene value that does not fit its field; the loader adds the file and JSON path.
class FieldError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a field setter may ask of the scene being loaded.
class FieldContext {
 public:
  virtual ~FieldContext() = default;
  // The object at a path from the top of the file being loaded ("Panel/Texto"), or at
  // a path from the object being set up when it starts with "./" ("./Barra"); nullptr
  // when there is none.
  virtual SceneObject* resolveObject(const std::string& path) = 0;
  virtual bool pictureExists(const std::string& name) = 0;
  // The index of a scene in the scene list, by its file name without ".json".
  virtual std::optional<int> sceneIndex(std::string_view name) = 0;
};

using FieldSetter = std::function<void(Script&, const nlohmann::json&, FieldContext&)>;
using Operation = std::function<void(Script&)>;

struct ScriptType {
  std::string name;
  std::function<std::unique_ptr<Script>()> create;
  std::map<std::string, FieldSetter, std::less<>> fields;
  std::map<std::string, Operation, std::less<>> operations;
};

class ScriptRegistry {
 public:
  static ScriptRegistry& global();

  bool add(ScriptType type);
  const ScriptType* find(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  std::map<std::string, ScriptType, std::less<>> types_;
};

// A JSON whole number as T; FieldError when it is no whole number or does not fit.
// Non-negative JSON integers are stored unsigned, negative ones signed: each is
// compared as stored, since converting first would wrap the big ones into range.
template <class T>
T readWholeNumber(const nlohmann::json& j) {
  if (!j.is_number()) throw FieldError("expected a number");
  if (!j.is_number_integer()) throw FieldError("expected a whole number");
  if (j.is_number_unsigned()) {
    const auto v = j.get<std::uint64_t>();
    if (!std::in_range<T>(v)) throw FieldError("number out of range");
    return static_cast<T>(v);
  }
  const auto v = j.get<std::int64_t>();
  if (!std::in_range<T>(v)) throw FieldError("number out of range");
  return static_cast<T>(v);
}

// How a JSON value becomes a field of each supported type.
template <class T, class = void>
struct FieldTraits;

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
  static T read(const nlohmann::json& j, FieldContext&) {
    if constexpr (std::is_integral_v<T>) {
      return readWholeNumber<T>(j);
    } else {
      if (!j.is_number()) throw FieldError("expected a number");
      return j.get<T>();
    }
  }
};

template <>
struct FieldTraits<bool> {
  static bool read(const nlohmann::json& j, FieldContext&) {
    if (!j.is_boolean()) throw FieldError("expected true or false");
    return j.get<bool>();
  }
};

template <>
struct FieldTraits<std::string> {
  static std::string read(const nlohmann::json& j, FieldContext&) {
    if (!j.is_string()) throw FieldError("expected a text");
    return j.get<std::string>();
  }
};

template <>
struct FieldTraits<Picture> {
  static Picture read(const nlohmann::json& j, FieldContext& ctx) {
    if (j.is_null()) return {};
    if (!j.is_string()) throw FieldError("expected a picture name");
    Picture p{j.get<std::string>()};
    if (!p.empty() && !ctx.pictureExists(p.name)) throw FieldError("no picture named '" + p.name + "'");
    return p;
  }
};

inline SceneObject* readObjectPath(const nlohmann::json& j, FieldContext& ctx) {
  if (j.is_null()) return nullptr;
  if (!j.is_string()) throw FieldError("expected an object path");
  const auto path = j.get<std::string>();
  SceneObject* found = ctx.resolveObject(path);
  if (found == nullptr) throw FieldError("no object at '" + path + "'");
  return found;
}

template <>
struct FieldTraits<SceneObject*> {
  static SceneObject* read(const nlohmann::json& j, FieldContext& ctx) { return readObjectPath(j, ctx); }
};

// A scene of the scene list, written in a scene file as its file's name without
// ".json" ("mapa") and held as its index: putting a scene into the list does not
// move what a file points at.
struct SceneRef {
  int index = 0;
};

template <>
struct FieldTraits<SceneRef> {
  static SceneRef read(const nlohmann::json& j, FieldContext& ctx) {
    if (!j.is_string()) throw FieldError("expected the name of a scene (its file without .json, such as \"menu\")");
    const auto& name = j.get_ref<const std::string&>();
    const auto index = ctx.sceneIndex(name);
    if (!index) throw FieldError("no scene named '" + name + "' in the scene list");
    return {*index};
  }
};

// A reference to a component: the path of the object that carries it.
template <class C>
struct FieldTraits<C*, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  static C* read(const nlohmann::json& j, FieldContext& ctx) {
    SceneObject* object = readObjectPath(j, ctx);
    if (object == nullptr) return nullptr;
    C* component = object->getComponent<C>();
    if (component == nullptr) {
      throw FieldError("object '" + j.get<std::string>() + "' has no component of the needed kind");
    }
    return component;
  }
};

// The named values of an enumeration that a scene may set, declared beside it:
//   template <> struct SceneEnum<Axis> { static constexpr Axis values[] = {...}; };
// A field of an enumeration without one does not compile.
template <class E>
struct SceneEnum;

// Only the enumeration's named values: a number past them would reach the script
// as a value its switch statements do not expect.
template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
  static E read(const nlohmann::json& j, FieldContext&) {
    const auto v = readWholeNumber<std::underlying_type_t<E>>(j);
    const auto& named = SceneEnum<E>::values;
    if (std::find(std::begin(named), std::end(named), static_cast<E>(v)) == std::end(named)) {
      throw FieldError(std::to_string(static_cast<long long>(v)) + " is not one of this field's values");
    }
    return static_cast<E>(v);
  }
};

template <class T>
struct FieldTraits<std::vector<T>> {
  static std::vector<T> read(const nlohmann::json& j, FieldContext& ctx) {
    if (!j.is_array()) throw FieldError("expected a list");
    std::vector<T> out;
    out.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
      try {
        out.push_back(FieldTraits<T>::read(j[i], ctx));
      } catch (const FieldError& e) {
        throw FieldError("item " + std::to_string(i) + ": " + e.what());
      }
    }
    return out;
  }
};

namespace reg {

template <class S, class M>
std::pair<std::string, FieldSetter> field(std::string name, M S::*member) {
  return {std::move(name), [member](Script& script, const nlohmann::json& j, FieldContext& ctx) {
            static_cast<S&>(script).*member = FieldTraits<M>::read(j, ctx);
          }};
}

// A field kept inside a value the script holds, such as a target's fill.
template <class S, class V, class M>
std::pair<std::string, FieldSetter> field(std::string name, V S::*value, M V::*member) {
  return {std::move(name), [value, member](Script& script, const nlohmann::json& j, FieldContext& ctx) {
            (static_cast<S&>(script).*value).*member = FieldTraits<M>::read(j, ctx);
          }};
}

template <class S>
std::pair<std::string, Operation> operation(std::string name, void (S::*fn)()) {
  return {std::move(name), [fn](Script& script) { (static_cast<S&>(script).*fn)(); }};
}

}  // namespace reg

namespace detail {
inline void addEntry(ScriptType& t, std::pair<std::string, FieldSetter> f) { t.fields.emplace(std::move(f)); }
inline void addEntry(ScriptType& t, std::pair<std::string, Operation> o) { t.operations.emplace(std::move(o)); }
}  // namespace detail

template <class S, class... Entries>
ScriptType makeScriptType(std::string name, Entries&&... entries) {
  ScriptType t;
  t.name = std::move(name);
  t.create = [] { return std::make_unique<S>(); };
  (detail::addEntry(t, std::forward<Entries>(entries)), ...);
  return t;
}

}  // namespace mesarion::engine

// Inside a script class: lets its registration reach private fields.
#define MESARION_SCRIPT_ACCESS(Type) friend ::mesarion::engine::ScriptType describeScript(Type*)

// Beside the class, in its namespace: registers the type, its fields and operations.
#define MESARION_SCRIPT(Type, ...)                                                          \
  ::mesarion::engine::ScriptType describeScript(Type*) {                                    \
    using namespace ::mesarion::engine::reg;                                                \
    return ::mesarion::engine::makeScriptType<Type>(#Type __VA_OPT__(, ) __VA_ARGS__);      \
  }                                                                                         \
  [[maybe_unused]] static const bool registered##Type =                                     \
      ::mesarion::engine::ScriptRegistry::global().add(describeScript(static_cast<Type*>(nullptr)))
