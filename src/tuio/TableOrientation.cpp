#include "tuio/TableOrientation.h"

#include <charconv>
#include <cmath>
#include <numbers>

namespace mesarion::tuio {

namespace {

constexpr float kTurn = 2.0F * std::numbers::pi_v<float>;

// A clockwise quarter turn on a y-down screen takes the direction (x, y) to (-y, x).
TablePoint turn(TablePoint v, int quarterTurns) {
  for (int i = 0; i < quarterTurns; ++i) v = {-v.y, v.x};
  return v;
}

int quarterTurns(int rotate) { return ((rotate / 90) % 4 + 4) % 4; }

}  // namespace

TablePoint TableOrientation::direction(TablePoint v) const {
  if (mirrorX) v.x = -v.x;
  if (mirrorY) v.y = -v.y;
  return turn(v, quarterTurns(rotate));
}

TablePoint TableOrientation::point(TablePoint p) const {
  // Written out per quarter turn, so that an unturned, unmirrored point is exactly itself.
  if (mirrorX) p.x = 1.0F - p.x;
  if (mirrorY) p.y = 1.0F - p.y;
  switch (quarterTurns(rotate)) {
    case 1: return {1.0F - p.y, p.x};
    case 2: return {1.0F - p.x, 1.0F - p.y};
    case 3: return {p.y, 1.0F - p.x};
    default: return p;
  }
}

float TableOrientation::angle(float radians) const {
  if (identity()) return radians;
  float a = radians;
  if (mirrorX) a = std::numbers::pi_v<float> - a;
  if (mirrorY) a = -a;
  a += static_cast<float>(quarterTurns(rotate)) * (kTurn / 4.0F);
  a = std::fmod(a, kTurn);
  if (a < 0) a += kTurn;
  // fmod of a value a hair below a full turn may round up to it.
  return a >= kTurn ? 0.0F : a;
}

float TableOrientation::rotationSpeed(float speed) const { return mirrorX != mirrorY ? -speed : speed; }

std::string TableOrientation::describe() const {
  if (identity()) return "as the camera sees it";
  std::string text;
  const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
  if (rotate != 0) add("rotate " + std::to_string(rotate));
  if (mirrorX) add("mirror-x");
  if (mirrorY) add("mirror-y");
  return text;
}

std::optional<int> TableOrientation::parseRotation(std::string_view text) {
  int value = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value == 0 || value == 90 || value == 180 || value == 270) return value;
  return std::nullopt;
}

}  // namespace mesarion::tuio
