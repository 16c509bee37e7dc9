// The one rule by which a target's bar fills while a figure rests on it: the
// answer circle, every dwell target and every rest-to-press control hold one.
// The scenes' `speed` values were tuned as extra percent per frame at 60 frames a
// second, where each frame also added its own duration; scaling that step by the
// frame's share of the reference frame fills a bar in the same time at any frame
// rate, and leaves the step at exactly 1/60 s what it always was. A value; main
// thread only.
#pragma once

namespace mesarion::targets {

// The frame the scenes' speeds were tuned at.
inline constexpr float kReferenceFrame = 1.0F / 60.0F;

// How fast every bar fills beside what the scenes say: 0.5 takes twice as long, for
// younger children or children who need longer to place a figure; 2 half as long.
// Set once at start-up, before the first scene; 1 leaves the scenes' speeds as they are.
inline constexpr float kMinPace = 0.25F;
inline constexpr float kMaxPace = 4.0F;
void setPace(float factor);
float pace();

// The gain for a frame of `dt` seconds: `speed` per reference frame, plus one
// percent a second, both scaled by the pace. A frame of no time (or a clock that
// went back) gains nothing.
inline float fillStep(float speed, float dt) {
  if (!(dt > 0)) return 0;
  return (speed * (dt / kReferenceFrame) + dt) * pace();
}

struct Fill {
  // The amount at which the target completes, and the bar's full fill.
  static constexpr float kFull = 100.0F;

  // Both set in the scene: the starting amount in percent, and the extra percent a
  // reference frame.
  float currentAmount = 0;
  float speed = 0;

  // One frame of a figure resting: false while the bar fills, true once it is full
  // (also for an amount that is not a number), when the target completes.
  bool step(float dt) {
    if (!full()) {
      currentAmount += fillStep(speed, dt);
      return false;
    }
    return true;
  }
  bool full() const { return !(currentAmount < kFull); }
  void reset() { currentAmount = 0; }
  // The bar image's fill: 1 at full, more just past it.
  float share() const { return currentAmount / kFull; }
};

}  // namespace mesarion::targets
