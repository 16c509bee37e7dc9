#include "tuio/TuioContainer.h"

#include <cmath>

namespace mesarion::tuio {

TuioContainer::TuioContainer(const TuioTime& ttime, std::int64_t si, float xp, float yp)
    : TuioPoint(ttime, xp, yp), session_id(si) {
  addPathPoint();
}

TuioContainer::TuioContainer(std::int64_t si, float xp, float yp) : TuioPoint(xp, yp), session_id(si) {
  addPathPoint();
}

TuioContainer::TuioContainer(Fresh, const TuioContainer& tcon) : TuioPoint(fresh, tcon), session_id(tcon.session_id) {
  addPathPoint();
}

void TuioContainer::addPathPoint() { path.push(currentTime, xpos, ypos); }

void TuioContainer::setStateFromAcceleration() noexcept {
  if (motion_accel > 0) {
    state = TUIO_ACCELERATING;
  } else if (motion_accel < 0) {
    state = TUIO_DECELERATING;
  } else {
    // Zero acceleration lands here even at a steady non-zero speed, and so does NaN, which fails
    // both comparisons.
    state = TUIO_STOPPED;
  }
}

float TuioContainer::secondsSince(const TuioPoint& last) const {
  const TuioTime diff = currentTime - last.getTuioTime();
  return static_cast<float>(diff.getTotalMilliseconds()) / 1000.0F;
}

void TuioContainer::update(const TuioTime& ttime, float xp, float yp) {
  // Must be read before addPathPoint, or the differences would be measured from the new position
  // itself.
  const TuioPoint last = path.back();
  TuioPoint::update(ttime, xp, yp);
  const float dt = secondsSince(last);
  const float dx = xpos - last.getX();
  const float dy = ypos - last.getY();
  const float dist = std::sqrt(dx * dx + dy * dy);
  // Saved before being overwritten: from rest, 0.1 in 50 ms gives speed 2 and acceleration 40.
  const float lastMotionSpeed = motion_speed;
  x_speed = dx / dt;
  y_speed = dy / dt;
  motion_speed = dist / dt;
  motion_accel = (motion_speed - lastMotionSpeed) / dt;
  addPathPoint();
  setStateFromAcceleration();
}

void TuioContainer::update(const TuioTime& ttime, float xp, float yp, float xs, float ys, float ma) {
  TuioPoint::update(ttime, xp, yp);
  takeMotion(xs, ys, ma);
}

void TuioContainer::update(float xp, float yp, float xs, float ys, float ma) {
  TuioPoint::update(xp, yp);
  takeMotion(xs, ys, ma);
}

void TuioContainer::takeMotion(float xs, float ys, float ma) {
  x_speed = xs;
  y_speed = ys;
  motion_speed = std::sqrt(xs * xs + ys * ys);
  motion_accel = ma;
  addPathPoint();
  setStateFromAcceleration();
}

void TuioContainer::update(const TuioContainer& tcon) {
  xpos = tcon.xpos;
  ypos = tcon.ypos;
  // The new path point carries this entity's own unchanged time.
  takeMotion(tcon.x_speed, tcon.y_speed, tcon.motion_accel);
}

void TuioContainer::remove(const TuioTime& ttime) {
  currentTime = ttime;
  state = TUIO_REMOVED;
}

}  // namespace mesarion::tuio
