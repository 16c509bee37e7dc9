/*
 * Turns a point's position into distances, angles and pixel coordinates. Angles build on the
 * distance and degrees on the angle, while both screen coordinates go through one shared rounding
 * and range check.
 */
#include "tuio/TuioPoint.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace mesarion::tuio {

namespace {

constexpr float kPi = 3.1415927F;
constexpr float kTwoPi = 6.2831855F;
constexpr double kHalfPi = 1.5707963267948966;

std::int32_t toPixel(float position, std::int32_t size) {
  const auto scaled = static_cast<double>(position * static_cast<float>(size));
  // The default rounding mode sends halves to the even neighbour.
  const double rounded = std::nearbyint(scaled);
  // Negated as a whole so that not-a-number, which fails both comparisons, throws too; the cast
  // below is undefined outside this range.
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) {
    throw std::out_of_range("screen coordinate out of range: " + std::to_string(scaled));
  }
  return static_cast<std::int32_t>(rounded);
}

}  // namespace

TuioPoint::TuioPoint(float xp, float yp) : xpos(xp), ypos(yp), currentTime(TuioTime::getSessionTime()) {
  startTime = currentTime;
}

float TuioPoint::getDistance(float x, float y) const {
  const float dx = xpos - x;
  const float dy = ypos - y;
  return std::sqrt(dx * dx + dy * dy);
}

float TuioPoint::getAngle(float xp, float yp) const {
  const float side = xp - xpos;
  const float height = yp - ypos;
  const float distance = getDistance(xp, yp);
  // The arcsine, -pi/2 to pi/2, is shifted to 0 to pi. Straight towards larger y the side is 0 and
  // the angle pi/2; towards smaller y it is mirrored to 3 pi/2.
  auto angle = static_cast<float>(std::asin(static_cast<double>(side / distance)) + kHalfPi);
  if (height < 0) {
    angle = kTwoPi - angle;
  }
  return angle;
}

float TuioPoint::getAngleDegrees(float xp, float yp) const { return getAngle(xp, yp) / kPi * 180.0F; }

std::int32_t TuioPoint::getScreenX(std::int32_t width) const { return toPixel(xpos, width); }

std::int32_t TuioPoint::getScreenY(std::int32_t height) const { return toPixel(ypos, height); }

}  // namespace mesarion::tuio
