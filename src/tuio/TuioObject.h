// A fiducial marker on the tracked surface: a container with a symbol id and an
// angle that turns. A value type with no locks: the TUIO client's receive thread
// makes and updates the live ones.
#pragma once

#include <cstdint>

#include "tuio/TuioContainer.h"

namespace mesarion::tuio {

class TuioObject : public TuioContainer {
 public:
  // Objects only: the last update turned with a non-zero rotation acceleration
  // while not stopped.
  static constexpr std::int32_t TUIO_ROTATING = 5;

  TuioObject(const TuioTime& ttime, std::int64_t si, std::int32_t sym, float xp, float yp, float a)
      : TuioContainer(ttime, si, xp, yp), symbol_id(sym), angle(a) {}
  TuioObject(std::int64_t si, std::int32_t sym, float xp, float yp, float a)
      : TuioContainer(si, xp, yp), symbol_id(sym), angle(a) {}
  TuioObject(Fresh, const TuioObject& tobj)
      : TuioContainer(fresh, tobj), symbol_id(tobj.symbol_id), angle(tobj.angle) {}

  using TuioContainer::update;
  // Motion and rotation as given.
  void update(const TuioTime& ttime, float xp, float yp, float a, float xs, float ys, float rs, float ma, float ra);
  void update(float xp, float yp, float a, float xs, float ys, float rs, float ma, float ra);
  // Moves and turns, deriving motion and rotation from the path's last point.
  void update(const TuioTime& ttime, float xp, float yp, float a);
  void update(const TuioObject& tobj);
  // A computed update that stays in place and keeps the angle.
  void stop(const TuioTime& ttime) { update(ttime, xpos, ypos, angle); }

  std::int32_t getSymbolID() const noexcept { return symbol_id; }
  float getAngle() const noexcept { return angle; }
  float getAngleDegrees() const noexcept { return angle / 3.1415927F * 180.0F; }
  float getRotationSpeed() const noexcept { return rotation_speed; }
  float getRotationAccel() const noexcept { return rotation_accel; }
  bool isMoving() const noexcept {
    return state == TUIO_ACCELERATING || state == TUIO_DECELERATING || state == TUIO_ROTATING;
  }

  // The angle towards a point, from TuioPoint: the name above is the marker's own.
  using TuioPoint::getAngle;
  using TuioPoint::getAngleDegrees;

 protected:
  void applyRotatingRule() noexcept;
  // The rotation as given, and the state that follows from it.
  void takeRotation(float a, float rs, float ra);

  std::int32_t symbol_id = 0;
  float angle = 0.0F;
  float rotation_speed = 0.0F;
  float rotation_accel = 0.0F;
};

}  // namespace mesarion::tuio
