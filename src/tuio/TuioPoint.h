// A position on the tracked surface (normalised 0..1, y growing downwards) with the
// times of its creation and of its latest update. A value type with no locks: the
// TUIO client's receive thread makes and updates the live ones.
#pragma once

#include <cstdint>

#include "tuio/TuioTime.h"

namespace mesarion::tuio {

// Selects the constructors that start a new entity from another one (position and
// identity copied, times and motion fresh). They are not the C++ copy constructor,
// which copies everything, since the registry and the manager keep entities as values.
struct Fresh {
  explicit Fresh() = default;
};
inline constexpr Fresh fresh{};

class TuioPoint {
 public:
  TuioPoint() : TuioPoint(0.0F, 0.0F) {}
  TuioPoint(float xp, float yp);
  TuioPoint(Fresh, const TuioPoint& tpoint) : TuioPoint(tpoint.xpos, tpoint.ypos) {}
  TuioPoint(const TuioTime& ttime, float xp, float yp) : xpos(xp), ypos(yp), currentTime(ttime), startTime(ttime) {}

  void update(const TuioPoint& tpoint) {
    xpos = tpoint.xpos;
    ypos = tpoint.ypos;
  }
  void update(float xp, float yp) {
    xpos = xp;
    ypos = yp;
  }
  void update(const TuioTime& ttime, float xp, float yp) {
    xpos = xp;
    ypos = yp;
    currentTime = ttime;
  }

  float getX() const noexcept { return xpos; }
  float getY() const noexcept { return ypos; }

  float getDistance(float x, float y) const;
  float getDistance(const TuioPoint& tpoint) const { return getDistance(tpoint.xpos, tpoint.ypos); }
  // Radians from 0 (towards smaller x) through pi/2 (larger y) to 2 pi; not a number
  // towards the point itself.
  float getAngle(float xp, float yp) const;
  float getAngle(const TuioPoint& tpoint) const { return getAngle(tpoint.xpos, tpoint.ypos); }
  float getAngleDegrees(float xp, float yp) const;
  float getAngleDegrees(const TuioPoint& tpoint) const { return getAngleDegrees(tpoint.xpos, tpoint.ypos); }

  // The position scaled to pixels, halves rounded to even. Throws std::out_of_range
  // when the result is no 32-bit integer (a position that is not a number, or far
  // off the surface).
  std::int32_t getScreenX(std::int32_t width) const;
  std::int32_t getScreenY(std::int32_t height) const;

  TuioTime getTuioTime() const { return currentTime; }
  TuioTime getStartTime() const { return startTime; }

 protected:
  float xpos = 0.0F;
  float ypos = 0.0F;
  TuioTime currentTime;
  TuioTime startTime;
};

}  // namespace mesarion::tuio
