// The culture the game's own lines are spoken in: "es", or "es-419" for a classroom
// that prefers the Latin-American voice. Set once at start-up; "es" until then.
// Main thread only.
#pragma once

#include <string>

namespace mesarion::speech {

void setGameCulture(std::string culture);
const std::string& gameCulture();

}  // namespace mesarion::speech
