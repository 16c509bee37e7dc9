// How a whole table's camera sees the table: turned by a quarter turn or more and
// mirrored along either axis. The client undoes it once for everything a tracker on
// the table's port sends, so every figure of every screen lands where it lies on the
// table. Table coordinates run from 0 to 1 with y growing downwards; angles are TUIO's,
// in radians, growing clockwise on the screen. A value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mesarion::tuio {

struct TablePoint {
  float x = 0;
  float y = 0;
};

struct TableOrientation {
  // Clockwise quarter turns about the table's centre: 0, 90, 180 or 270 degrees.
  int rotate = 0;
  // Left and right swapped (x becomes 1 - x), top and bottom swapped (y becomes 1 - y).
  bool mirrorX = false;
  bool mirrorY = false;

  // Mirrors first, then turns.
  TablePoint point(TablePoint p) const;
  // A velocity (or any direction): mirrored and turned as a position is, without the shift.
  TablePoint direction(TablePoint v) const;
  // An angle in [0, 2π), turned and mirrored as the marker's picture is.
  float angle(float radians) const;
  // A rotation speed keeps its size; a mirror turns its sense.
  float rotationSpeed(float speed) const;

  bool identity() const { return rotate == 0 && !mirrorX && !mirrorY; }
  // "rotate 90, mirror-x" or "as the camera sees it".
  std::string describe() const;

  // 0, 90, 180 or 270 from its text; none for anything else.
  static std::optional<int> parseRotation(std::string_view text);
};

}  // namespace mesarion::tuio
