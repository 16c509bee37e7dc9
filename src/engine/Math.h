// Small value types for placement and colour. Header-only; any thread.
#pragma once

#include <cmath>
#include <cstdint>

namespace mesarion::engine {

struct Vec2 {
  float x = 0;
  float y = 0;
  friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend Vec2 operator*(Vec2 a, float k) { return {a.x * k, a.y * k}; }
  friend bool operator==(Vec2, Vec2) = default;
};

struct Vec3 {
  float x = 0;
  float y = 0;
  float z = 0;
  friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend Vec3 operator*(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
  friend bool operator==(Vec3, Vec3) = default;
  Vec2 xy() const { return {x, y}; }
};

// Unit quaternion: w is the real part.
struct Quat {
  float w = 1;
  float x = 0;
  float y = 0;
  float z = 0;

  static Quat identity() { return {}; }

  static Quat angleAxis(float degrees, Vec3 axis) {
    constexpr float kDegToRad = 3.14159265358979323846F / 180.0F;
    const float half = degrees * kDegToRad * 0.5F;
    const float s = std::sin(half);
    return {std::cos(half), axis.x * s, axis.y * s, axis.z * s};
  }

  friend Quat operator*(Quat a, Quat b) {
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
  }

  Vec3 rotate(Vec3 v) const {
    const Quat p{0, v.x, v.y, v.z};
    const Quat conj{w, -x, -y, -z};
    const Quat r = (*this) * p * conj;
    return {r.x, r.y, r.z};
  }

  // The angle about +z in degrees, for drawing flat pictures.
  float zDegrees() const {
    constexpr float kRadToDeg = 180.0F / 3.14159265358979323846F;
    return std::atan2(2.0F * (w * z + x * y), 1.0F - 2.0F * (y * y + z * z)) * kRadToDeg;
  }
};

// An axis-aligned rectangle in world units (y up).
struct Rect {
  float left = 0;
  float bottom = 0;
  float right = 0;
  float top = 0;
  // The rectangle of this size centred on a point; negative sizes count as positive.
  static Rect around(Vec2 centre, Vec2 size) {
    const float hw = std::abs(size.x) * 0.5F;
    const float hh = std::abs(size.y) * 0.5F;
    return {centre.x - hw, centre.y - hh, centre.x + hw, centre.y + hh};
  }
  float width() const { return right - left; }
  float height() const { return top - bottom; }
  bool overlaps(const Rect& o) const { return left < o.right && o.left < right && bottom < o.top && o.bottom < top; }
  bool contains(Vec2 p) const { return p.x >= left && p.x <= right && p.y >= bottom && p.y <= top; }
};

// 8-bit RGBA colour, as the widgets store it.
struct Color {
  std::uint8_t r = 255;
  std::uint8_t g = 255;
  std::uint8_t b = 255;
  std::uint8_t a = 255;
  friend bool operator==(Color, Color) = default;
};

}  // namespace mesarion::engine
