// The 1€ filter (Casiez, Roussel and Vogel, 2012): a low-pass filter whose cut-off
// rises with the speed of the signal, so a still card stops trembling and a moved
// one follows without lag. One value; a value type.
#pragma once

namespace mesarion::camera {

class OneEuroFilter {
 public:
  // `minCutoff` in hertz sets the smoothing at rest; `beta` how fast the cut-off
  // rises with speed (per unit of the signal per second).
  OneEuroFilter(double minCutoff, double beta, double derivativeCutoff = 1.0)
      : minCutoff_(minCutoff), beta_(beta), derivativeCutoff_(derivativeCutoff) {}

  // The filtered value at `time` (seconds); the first call returns `value`.
  double filter(double value, double time);
  // The filtered rate of change, per second.
  double speed() const { return speed_; }

 private:
  double minCutoff_;
  double beta_;
  double derivativeCutoff_;
  bool started_ = false;
  double value_ = 0;
  double speed_ = 0;
  double time_ = 0;
};

}  // namespace mesarion::camera
