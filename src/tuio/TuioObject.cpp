#include "tuio/TuioObject.h"

namespace mesarion::tuio {

namespace {

constexpr float kTwoPi = 6.2831855F;
// A turn of more than three quarters either way between two updates is taken as the
// shorter turn the other way.
constexpr float kWrapTurns = 0.75F;

}  // namespace

void TuioObject::applyRotatingRule() noexcept {
  // A NaN acceleration counts as non-zero, as the comparison gives.
  if (rotation_accel != 0 && state != TUIO_STOPPED) {
    state = TUIO_ROTATING;
  }
}

void TuioObject::update(const TuioTime& ttime, float xp, float yp, float a, float xs, float ys, float rs, float ma,
                        float ra) {
  TuioContainer::update(ttime, xp, yp, xs, ys, ma);
  takeRotation(a, rs, ra);
}

void TuioObject::update(float xp, float yp, float a, float xs, float ys, float rs, float ma, float ra) {
  TuioContainer::update(xp, yp, xs, ys, ma);
  takeRotation(a, rs, ra);
}

void TuioObject::takeRotation(float a, float rs, float ra) {
  angle = a;
  rotation_speed = rs;
  rotation_accel = ra;
  applyRotatingRule();
}

void TuioObject::update(const TuioTime& ttime, float xp, float yp, float a) {
  const TuioPoint last = path.back();
  TuioContainer::update(ttime, xp, yp);
  const float dt = secondsSince(last);
  const float lastAngle = angle;
  const float lastRotationSpeed = rotation_speed;
  angle = a;
  float turns = (a - lastAngle) / kTwoPi;
  if (turns > kWrapTurns) {
    turns -= 1;
  } else if (turns < -kWrapTurns) {
    turns += 1;
  }
  rotation_speed = turns / dt;
  rotation_accel = (rotation_speed - lastRotationSpeed) / dt;
  applyRotatingRule();
}

void TuioObject::update(const TuioObject& tobj) {
  TuioContainer::update(tobj);
  takeRotation(tobj.angle, tobj.rotation_speed, tobj.rotation_accel);
}

}  // namespace mesarion::tuio
