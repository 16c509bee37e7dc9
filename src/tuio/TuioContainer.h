// The common part of the tracked entities: an identified point that moves, with its
// speeds, acceleration, state and the path of its latest positions. Abstract (only
// cursors and objects are made). A value type with no locks: the TUIO client's
// receive thread makes and updates the live ones.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tuio/TuioPath.h"
#include "tuio/TuioPoint.h"
#include "tuio/TuioTime.h"

namespace mesarion::tuio {

class TuioContainer : public TuioPoint {
 public:
  static constexpr std::int32_t TUIO_ADDED = 0;
  static constexpr std::int32_t TUIO_ACCELERATING = 1;
  static constexpr std::int32_t TUIO_DECELERATING = 2;
  static constexpr std::int32_t TUIO_STOPPED = 3;
  static constexpr std::int32_t TUIO_REMOVED = 4;

  // Only the last point of the path is ever read; the bound keeps a marker that
  // stays on the table for hours from growing without end.
  static constexpr std::size_t kMaxPathLength = 128;
  using Path = TuioPath<kMaxPathLength>;

  using TuioPoint::update;
  // Moves and derives the motion from the path's last point.
  void update(const TuioTime& ttime, float xp, float yp);
  // Moves and takes the motion as given.
  void update(const TuioTime& ttime, float xp, float yp, float xs, float ys, float ma);
  void update(float xp, float yp, float xs, float ys, float ma);
  // Position and motion from another container; the time stays.
  void update(const TuioContainer& tcon);
  // A computed update that stays in place.
  void stop(const TuioTime& ttime) { update(ttime, xpos, ypos); }
  // Marks the entity removed at `ttime`; nothing else changes.
  void remove(const TuioTime& ttime);

  std::int64_t getSessionID() const noexcept { return session_id; }
  float getXSpeed() const noexcept { return x_speed; }
  float getYSpeed() const noexcept { return y_speed; }
  float getMotionSpeed() const noexcept { return motion_speed; }
  float getMotionAccel() const noexcept { return motion_accel; }
  std::int32_t getTuioState() const noexcept { return state; }
  // Oldest first, never empty, at most kMaxPathLength points.
  const Path& getPath() const noexcept { return path; }
  // Stamped with the session time now, not with the entity's time.
  TuioPoint getPosition() const { return {xpos, ypos}; }
  bool isMoving() const noexcept { return state == TUIO_ACCELERATING || state == TUIO_DECELERATING; }

 protected:
  TuioContainer(const TuioTime& ttime, std::int64_t si, float xp, float yp);
  TuioContainer(std::int64_t si, float xp, float yp);
  TuioContainer(Fresh, const TuioContainer& tcon);

  void addPathPoint();
  // The motion as given, with the path point and the state that follow from it.
  void takeMotion(float xs, float ys, float ma);
  void setStateFromAcceleration() noexcept;
  // Seconds since `last`, from whole milliseconds: two updates within the same
  // millisecond give 0.
  float secondsSince(const TuioPoint& last) const;

  std::int64_t session_id = 0;
  float x_speed = 0.0F;
  float y_speed = 0.0F;
  float motion_speed = 0.0F;
  float motion_accel = 0.0F;
  Path path;
  std::int32_t state = TUIO_ADDED;
};

}  // namespace mesarion::tuio
