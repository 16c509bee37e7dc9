// Small plane geometry for the camera tracker: points and the projective map of
// the camera's picture onto the mat. Value types.
#pragma once

#include <array>
#include <optional>
#include <vector>

namespace mesarion::camera {

struct Point {
  double x = 0;
  double y = 0;
};

// The product a·b of two row-major 3x3 matrices.
std::array<double, 9> multiply(const std::array<double, 9>& a, const std::array<double, 9>& b);

// A 3x3 homography, row-major, mapping (x, y, 1) to (x', y', w').
class Homography {
 public:
  Homography() = default;
  explicit Homography(const std::array<double, 9>& m) : m_(m) {}

  // The map taking each `from[i]` to `to[i]`; none when the points are degenerate
  // (three on a line).
  static std::optional<Homography> fromCorners(const std::array<Point, 4>& from, const std::array<Point, 4>& to);
  // The map taking each `from[i]` nearest to `to[i]` in the least-squares sense, for
  // four points or more; none when they are too few or degenerate.
  static std::optional<Homography> fit(const std::vector<Point>& from, const std::vector<Point>& to);

  Point apply(Point p) const;
  std::optional<Homography> inverse() const;

 private:
  std::array<double, 9> m_{1, 0, 0, 0, 1, 0, 0, 0, 1};
};

}  // namespace mesarion::camera
