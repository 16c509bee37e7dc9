/*
 * Blends each new value into the held one with a weight that grows with the time step and the
 * smoothed speed; filter() updates the speed first because the cut-off depends on it.
 */
#include "camera/OneEuroFilter.h"

#include <cmath>
#include <numbers>

namespace mesarion::camera {

namespace {
double smoothing(double cutoff, double dt) {
  // At 1 Hz and a step of 1/30 s, tau is about 0.159 and the weight 0.17.
  const double tau = 1.0 / (2.0 * std::numbers::pi * cutoff);
  return 1.0 / (1.0 + tau / dt);
}
}  // namespace

double OneEuroFilter::filter(double value, double time) {
  const double dt = time - time_;
  if (!started_ || dt <= 0) {
    // A repeated time stamp changes nothing but the value held.
    if (!started_) {
      speed_ = 0;
      value_ = value;
    }
    started_ = true;
    time_ = time;
    return value_;
  }
  const double rawSpeed = (value - value_) / dt;
  speed_ += smoothing(derivativeCutoff_, dt) * (rawSpeed - speed_);
  const double cutoff = minCutoff_ + beta_ * std::abs(speed_);
  value_ += smoothing(cutoff, dt) * (value - value_);
  time_ = time;
  return value_;
}

}  // namespace mesarion::camera
