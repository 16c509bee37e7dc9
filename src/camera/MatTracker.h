// The mat the cards lie on: its four corner tags seen in the camera's picture give
// the map from picture pixels to table coordinates (0 to 1, y down). The last good
// mat is kept while a hand covers a corner. One thread at a time.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "camera/Geometry.h"
#include "camera/TagDetector.h"

namespace mesarion::camera {

class MatTracker {
 public:
  // A corner that moved less than this (pixels) is sensor noise and is smoothed;
  // more is the mat or the camera moved, and is taken at once.
  static constexpr double kStillCornerPixels = 1.5;
  static constexpr double kCornerSmoothing = 0.2;

  // Takes one frame's sightings; those of the corner tags renew the mat when all
  // four are there.
  void update(const std::vector<TagSighting>& sightings);

  bool known() const { return pictureToSheet_.has_value(); }
  // Picture pixels to millimetres on the mat sheet; only while known().
  const Homography& pictureToSheet() const { return *pictureToSheet_; }
  Point toTable(Point picture) const;
  // A corner seen within this many frames counts as in view (the still mat's
  // corners are not looked for in every frame).
  static constexpr int kRecentFrames = 4;

  // The corner tags' centres in the picture as last used, and how many of them are in
  // view: seen within the last kRecentFrames frames.
  const std::array<Point, 4>& corners() const { return corners_; }
  int cornersSeen() const { return cornersSeen_; }

 private:
  std::optional<Homography> pictureToSheet_;
  std::array<Point, 4> corners_{};
  std::array<int, 4> framesSince_{kRecentFrames, kRecentFrames, kRecentFrames, kRecentFrames};
  int cornersSeen_ = 0;
};

}  // namespace mesarion::camera
