#include "navigation/Timer.h"

#include <cmath>
#include <limits>

#include "engine/Engine.h"
#include "common/Log.h"

namespace mesarion::navigation {

std::string wholeNumber(float value) {
  if (std::isnan(value)) return "0";
  const double rounded = std::round(static_cast<double>(value));
  // As a double this limit rounds up to 2^63, one past the largest long long, so the tests include
  // equality: converting 2^63 itself would overflow.
  constexpr double kMax = static_cast<double>(std::numeric_limits<long long>::max());
  if (rounded >= kMax) return std::to_string(std::numeric_limits<long long>::max());
  if (rounded <= -kMax) return std::to_string(-std::numeric_limits<long long>::max());
  return std::to_string(static_cast<long long>(rounded));
}

void Timer::update(float dt) {
  // A start below zero (or not a number) shows 0 as well.
  timer = timer - dt > 0 ? timer - dt : 0.0F;
  if (Tiempo != nullptr) Tiempo->setText(wholeNumber(timer));
  if (timer > 0 || terminado_ || !seguirAlTerminar) return;
  // Once: the new scene loads at the end of the frame.
  terminado_ = true;
  engine::log::info("Cuenta terminada: se abre la escena " + std::to_string(id_scene.index));
  engine().loadScene(id_scene.index);
}

MESARION_SCRIPT(Timer, field("Tiempo", &Timer::Tiempo), field("timer", &Timer::timer),
                field("seguirAlTerminar", &Timer::seguirAlTerminar), field("id_scene", &Timer::id_scene));

}  // namespace mesarion::navigation
