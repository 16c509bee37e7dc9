#include "navigation/DwellSelector.h"

#include <cmath>
#include <limits>

#include "common/Log.h"
#include "targets/Fill.h"
#include "targets/PanelModal.h"

namespace mesarion::navigation {

// Compares as double, which holds both int limits exactly, while float would round the upper one.
// 37.9 gives 37, and not-a-number gives 0.
int wholePercent(float amount) {
  if (std::isnan(amount)) return 0;
  constexpr double kMax = std::numeric_limits<int>::max();
  constexpr double kMin = std::numeric_limits<int>::min();
  const double value = std::trunc(static_cast<double>(amount));
  if (value >= kMax) return std::numeric_limits<int>::max();
  if (value <= kMin) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

void DwellSelector::showText(std::string text) {
  if (TextIndicator != nullptr) TextIndicator->setText(std::move(text));
}

void DwellSelector::update(float dt) {
  // Under a panel the bar waits.
  if (!cambio || targets::PanelModal::cubre(*this)) return;
  if (!fill.step(dt)) {
    showText(std::to_string(wholePercent(fill.currentAmount)) + "%");
    onFillingFrame();
  } else {
    beforeDone();
    // Once per resting, however long the figure stays on the full bar; what the
    // completion does may replace the text.
    if (!completed_) {
      completed_ = true;
      showText(kDoneText);
      engine::log::debug(kDoneLog);
      onComplete();
    }
  }
  if (LoadingBar != nullptr) LoadingBar->setFill(fill.share());
}

void DwellSelector::onEnter(engine::Collider& other) {
  if (!arrivals_.enter(*this, other)) return;
  cambio = true;
}

void DwellSelector::onLeave(engine::Collider& other) {
  if (!arrivals_.leave(other)) return;
  vaciar();
}

void DwellSelector::vaciar() {
  fill.reset();
  cambio = false;
  completed_ = false;
  if (LoadingBar != nullptr) LoadingBar->setFill(0);
  // The percentage goes with the figure: nothing under an empty bar.
  showText("");
  onEmptied();
}

}  // namespace mesarion::navigation
