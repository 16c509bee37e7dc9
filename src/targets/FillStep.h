// How much a target's bar gains in one frame. The scenes' `speed` values were
// tuned as extra percent per frame at 60 frames a second, where each frame also
// added its own duration; scaling that step by the frame's share of the
// reference frame fills a bar in the same time at any frame rate, and leaves the
// step at exactly 1/60 s what it always was. Main thread only.
#pragma once

namespace mesarion::targets {

// The frame the scenes' speeds were tuned at.
inline constexpr float kReferenceFrame = 1.0F / 60.0F;

// The gain for a frame of `dt` seconds: `speed` per reference frame, plus one
// percent a second. A frame of no time (or a clock that went back) gains nothing.
inline float fillStep(float speed, float dt) {
  if (!(dt > 0)) return 0;
  return speed * (dt / kReferenceFrame) + dt;
}

}  // namespace mesarion::targets
