/*
 * Keeps a slider's value within its range and runs a button's handlers in the order they were
 * added.
 */
#include "engine/Widgets.h"

#include <algorithm>

namespace mesarion::engine {

void Slider::setRange(float lo, float hi) {
  min_ = std::min(lo, hi);
  max_ = std::max(lo, hi);
  // The old value is clamped again: 5 becomes 3 under 0..3.
  setValue(value_);
}

void Slider::setValue(float v) { value_ = std::clamp(v, min_, max_); }

void Button::click() const {
  if (!interactable) return;
  for (const auto& handler : onClick_) handler();
}

}  // namespace mesarion::engine
