// What a script type's files need to register it: MESARION_SCRIPT, the field()
// and operation() entries, and how a scene value becomes a field of each type.
// The JSON itself is only named here; it is read in ScriptRegistration.cpp, so
// that a script's file does not compile the whole JSON library. Registrations run
// before main; the entries they make are read-only afterwards.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "common/Error.h"
#include "engine/SceneObject.h"
#include "engine/Script.h"
#include "engine/Widgets.h"

namespace mesarion::engine {

// A scene value that does not fit its field. It knows only the detail: the loader,
// which catches it, names the file and JSON path in the SceneError it becomes.
class FieldError : public ::mesarion::Error {
 public:
  explicit FieldError(std::string detail) : ::mesarion::Error({}, std::move(detail)) {}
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

// A scene of the scene list, written in a scene file as its file's name without
// ".json" ("mapa") and held as its index: putting a scene into the list does not
// move what a file points at.
struct SceneRef {
  int index = 0;
};

using FieldSetter = std::function<void(Script&, const nlohmann::json&, FieldContext&)>;
using Operation = std::function<void(Script&)>;

struct ScriptType {
  std::string name;
  std::function<std::unique_ptr<Script>()> create;
  std::map<std::string, FieldSetter, std::less<>> fields;
  std::map<std::string, Operation, std::less<>> operations;
};

// Adds a type to the global registry; true when the name was new.
bool registerScriptType(ScriptType type);

// The readers of scene values, one per kind of JSON value; each throws FieldError
// when the value is of another kind.
namespace fieldjson {

// A JSON whole number as it is stored: non-negative ones unsigned, negative ones
// signed. Each is compared as stored, since converting first would wrap the big
// ones into range.
struct WholeNumber {
  bool isUnsigned;
  std::uint64_t unsignedValue;
  std::int64_t signedValue;
};
WholeNumber wholeNumber(const nlohmann::json& j);
float floatNumber(const nlohmann::json& j);
double doubleNumber(const nlohmann::json& j);
bool boolean(const nlohmann::json& j);
std::string text(const nlohmann::json& j);
Picture picture(const nlohmann::json& j, FieldContext& ctx);
// The object at the path the value names; nullptr for a null value.
SceneObject* objectPath(const nlohmann::json& j, FieldContext& ctx);
SceneRef sceneRef(const nlohmann::json& j, FieldContext& ctx);
// The number of items of a list.
std::size_t listSize(const nlohmann::json& j);
// Reads each item in order; an item's FieldError gains its index.
void forEachItem(const nlohmann::json& j, const std::function<void(const nlohmann::json&)>& read);

}  // namespace fieldjson

// A JSON whole number as T; FieldError when it is no whole number or does not fit.
template <class T>
T readWholeNumber(const nlohmann::json& j) {
  const fieldjson::WholeNumber n = fieldjson::wholeNumber(j);
  if (n.isUnsigned) {
    if (!std::in_range<T>(n.unsignedValue)) throw FieldError("number out of range");
    return static_cast<T>(n.unsignedValue);
  }
  if (!std::in_range<T>(n.signedValue)) throw FieldError("number out of range");
  return static_cast<T>(n.signedValue);
}

// How a JSON value becomes a field of each supported type.
template <class T, class = void>
struct FieldTraits;

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
  static T read(const nlohmann::json& j, FieldContext&) {
    if constexpr (std::is_integral_v<T>) {
      return readWholeNumber<T>(j);
    } else if constexpr (std::is_same_v<T, float>) {
      return fieldjson::floatNumber(j);
    } else {
      static_assert(std::is_same_v<T, double>, "a scene field is float or double");
      return fieldjson::doubleNumber(j);
    }
  }
};

template <>
struct FieldTraits<bool> {
  static bool read(const nlohmann::json& j, FieldContext&) { return fieldjson::boolean(j); }
};

template <>
struct FieldTraits<std::string> {
  static std::string read(const nlohmann::json& j, FieldContext&) { return fieldjson::text(j); }
};

template <>
struct FieldTraits<Picture> {
  static Picture read(const nlohmann::json& j, FieldContext& ctx) { return fieldjson::picture(j, ctx); }
};

template <>
struct FieldTraits<SceneObject*> {
  static SceneObject* read(const nlohmann::json& j, FieldContext& ctx) { return fieldjson::objectPath(j, ctx); }
};

template <>
struct FieldTraits<SceneRef> {
  static SceneRef read(const nlohmann::json& j, FieldContext& ctx) { return fieldjson::sceneRef(j, ctx); }
};

// A reference to a component: the path of the object that carries it.
template <class C>
struct FieldTraits<C*, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  static C* read(const nlohmann::json& j, FieldContext& ctx) {
    SceneObject* object = fieldjson::objectPath(j, ctx);
    if (object == nullptr) return nullptr;
    C* component = object->getComponent<C>();
    if (component == nullptr) {
      throw FieldError("object '" + fieldjson::text(j) + "' has no component of the needed kind");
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
    std::vector<T> out;
    out.reserve(fieldjson::listSize(j));
    fieldjson::forEachItem(j, [&](const nlohmann::json& item) { out.push_back(FieldTraits<T>::read(item, ctx)); });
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
#define MESARION_SCRIPT(Type, ...)                                                     \
  ::mesarion::engine::ScriptType describeScript(Type*) {                               \
    using namespace ::mesarion::engine::reg;                                           \
    return ::mesarion::engine::makeScriptType<Type>(#Type __VA_OPT__(, ) __VA_ARGS__); \
  }                                                                                    \
  [[maybe_unused]] static const bool registered##Type =                                \
      ::mesarion::engine::registerScriptType(describeScript(static_cast<Type*>(nullptr)))
