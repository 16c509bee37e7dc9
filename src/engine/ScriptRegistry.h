// The registry of script types: for each, how to make one, the fields a scene
// file may set and the public operations a control may be bound to. Filled by
// static registrations (MESARION_SCRIPT) before main; read-only afterwards.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

// A script's header includes this one for its registration as well.
#include "engine/ScriptRegistration.h"

namespace mesarion::engine {

class ScriptRegistry {
 public:
  static ScriptRegistry& global();

  bool add(ScriptType type);
  const ScriptType* find(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  std::map<std::string, ScriptType, std::less<>> types_;
};

}  // namespace mesarion::engine
