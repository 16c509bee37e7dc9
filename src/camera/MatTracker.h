// The mat the cards lie on: its corner tags seen in the camera's picture give the
// map from picture pixels to table coordinates (0 to 1, y down). Each corner tag
// alone gives five known points (its four corners and its centre), so any two of
// them, seen in one frame or a few frames apart, find the mat; more make it surer.
// Once found the mat is kept while the corners in view agree with it, whichever
// they are, so hands and books over corners do not lose it; it moves on only when
// they disagree (the camera or the mat was moved), not when one corner alone is
// seen askew. One thread at a time.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "camera/Geometry.h"
#include "camera/SheetLayout.h"
#include "camera/TagDetector.h"

namespace mesarion::camera {

class MatTracker {
 public:
  // A corner in view that lies within this of where the mat puts it agrees with it:
  // this many pixels, or this share of the tag's side if more (a large tag's corners
  // are measured less finely in pixels).
  static constexpr double kAgreePixels = 2.5;
  static constexpr double kAgreeShare = 0.08;
  // A fit whose points lie further than this from it on average (root mean square,
  // pixels, or share of the tags' side) mixes two places of the mat: it is refused.
  static constexpr double kFitPixels = 1.5;
  static constexpr double kFitShare = 0.04;
  // Agreeing sightings are blended into the kept ones by this much, so sensor
  // noise averages out instead of shaking the mat; the first few are averaged
  // evenly, so a rough first sighting (from a coarse search) does not linger.
  static constexpr double kCornerSmoothing = 0.2;
  // While the mat is unknown, corners seen this many frames apart may still be
  // put together (the search looks at one part of the picture a frame).
  static constexpr int kGatherFrames = 24;
  // A lone corner in view that disagrees with the mat this many frames running
  // says the camera moved.
  static constexpr int kLoneFrames = 8;
  // A corner seen within this many frames counts as in view (the still mat's
  // corners are not looked for in every frame).
  static constexpr int kRecentFrames = 4;

  // Takes one frame's sightings, of which only the mat's corner tags count.
  void update(const std::vector<TagSighting>& sightings);

  bool known() const { return pictureToSheet_.has_value(); }
  // The sheet found; only while known().
  const layout::MatSheet& sheet() const { return *sheet_; }
  // Picture pixels to millimetres on the mat sheet, and back; only while known().
  const Homography& pictureToSheet() const { return *pictureToSheet_; }
  const Homography& sheetToPicture() const { return sheetToPicture_; }
  Point toTable(Point picture) const;
  // The side in pixels of a card's tag lying where it is smallest on the mat; 0
  // while the mat is unknown.
  double smallestCardSide() const { return smallestCardSide_; }
  // Where the table and its corner tags lie in the picture (a bounding box, perhaps
  // beyond the picture's edges); empty while the mat is unknown.
  Region pictureArea() const { return known() ? area_ : Region{}; }
  // The corner tags that made the mat, of the four.
  int cornersUsed() const;

  // The corner tags' centres in the picture as the mat puts them (those hidden
  // too), and how many of them are in view: seen within the last kRecentFrames frames.
  const std::array<Point, 4>& corners() const { return corners_; }
  int cornersSeen() const { return cornersSeen_; }

 private:
  // One corner tag as kept: its corners in libapriltag's order, then its centre.
  struct Kept {
    std::array<Point, 5> points;
    double side = 0;
    int age = 0;      // frames since it was last seen
    int blended = 1;  // sightings averaged into it
  };

  bool agrees(const Kept& k, int corner) const;
  // Fits the kept tags of `sheet`; none when fewer than two or they do not fit.
  bool refit(const layout::MatSheet& sheet);
  void chooseSheet(const std::vector<TagSighting>& sightings);

  const layout::MatSheet* sheet_ = &layout::kA4Mat;
  std::array<std::optional<Kept>, 4> kept_;
  double cornerSize_ = layout::kCornerTagSize;
  std::optional<Homography> pictureToSheet_;
  Homography sheetToPicture_;
  std::array<Point, 4> corners_{};
  std::array<int, 4> framesSince_{kRecentFrames, kRecentFrames, kRecentFrames, kRecentFrames};
  int cornersSeen_ = 0;
  int loneDisagreement_ = 0;
  double smallestCardSide_ = 0;
  Region area_;
};

}  // namespace mesarion::camera
