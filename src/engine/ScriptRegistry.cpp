/*
 * Holds the script types in a map sorted by name, created on first use so that static
 * registrations can reach it before main.
 */
#include "engine/ScriptRegistry.h"

namespace mesarion::engine {

ScriptRegistry& ScriptRegistry::global() {
  static ScriptRegistry registry;
  return registry;
}

// A repeated name replaces the earlier type and returns false.
bool ScriptRegistry::add(ScriptType type) {
  auto name = type.name;
  return types_.insert_or_assign(std::move(name), std::move(type)).second;
}

const ScriptType* ScriptRegistry::find(std::string_view name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : &it->second;
}

std::vector<std::string> ScriptRegistry::names() const {
  std::vector<std::string> out;
  for (const auto& [name, type] : types_) out.push_back(name);
  return out;
}

}  // namespace mesarion::engine
