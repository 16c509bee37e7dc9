/*
 * Keeps the culture in a function-local static, so it is initialised on first use, whatever the
 * start-up order.
 */
#include "speech/GameCulture.h"

#include <utility>

namespace mesarion::speech {

namespace {

std::string& chosen() {
  static std::string culture = "es";
  return culture;
}

}  // namespace

void setGameCulture(std::string culture) { chosen() = std::move(culture); }

const std::string& gameCulture() { return chosen(); }

}  // namespace mesarion::speech
