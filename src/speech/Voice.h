// A voice the text-to-speech engine can speak with: a plain value, copied freely
// between threads.
#pragma once

#include <string>

namespace mesarion::speech {

struct Voice {
  std::string name;        // as the engine shows it, "Spanish (Spain)"
  std::string identifier;  // the engine's own key for it, "roa/es"
  std::string language;    // its main language tag, "es"

  bool operator==(const Voice&) const = default;
};

}  // namespace mesarion::speech
