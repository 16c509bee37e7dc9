// From the camera's frames to the cards on the table: finds the tags, keeps the
// mat, places each figure's card in table coordinates (0 to 1, y down) with its
// angle on the mat, smooths still cards, and holds a card when it is not seen, so
// a hand resting over it does not lift it: it stays the same figure on the table,
// its ring not started over. One thread at a time.
#pragma once

#include <map>
#include <vector>

#include "camera/MatTracker.h"
#include "camera/OneEuroFilter.h"
#include "camera/TagSearch.h"

namespace mesarion::camera {

struct CardPose {
  int figure = 0;
  double x = 0;
  double y = 0;
  double angle = 0;          // radians, 0 to 2π, growing clockwise as seen from above
  double xSpeed = 0;         // table widths per second
  double ySpeed = 0;         // table heights per second
  double rotationSpeed = 0;  // turns per second
  double motionAcceleration = 0;
  double rotationAcceleration = 0;
  bool seen = false;  // false while held without being seen
};

class CardTracker {
 public:
  // How long a card that vanishes where it lay stays on the table: a hand resting
  // on it while the child thinks.
  static constexpr double kHoldSeconds = 0.4;
  // A card that vanishes while it moves was most likely carried off: it leaves sooner.
  static constexpr double kMovingHoldSeconds = 0.15;
  // Faster than this (table widths a second) a card is moving, not lying.
  static constexpr double kMovingSpeed = 0.3;
  // A card whose centre lies this far outside the table is off the mat.
  static constexpr double kTableMargin = 0.0;
  // The 1€ filter for positions (table units) and angles (radians).
  static constexpr double kPositionMinCutoff = 0.6;
  static constexpr double kPositionBeta = 40.0;
  static constexpr double kAngleMinCutoff = 0.6;
  static constexpr double kAngleBeta = 20.0;

  explicit CardTracker(float decimate = 2.0F) : search_(decimate) {}

  // One frame taken at `time` seconds. With `wholeFrame` every part of the
  // picture is searched (a still picture, or the first frame).
  void process(const GreyView& frame, double time, bool wholeFrame = false);

  // The cards on the table after the latest frame, by figure; none until the mat is seen.
  const std::vector<CardPose>& cards() const { return cards_; }
  const MatTracker& mat() const { return mat_; }
  const std::vector<TagSighting>& sightings() const { return sightings_; }

 private:
  struct Track {
    OneEuroFilter x{kPositionMinCutoff, kPositionBeta};
    OneEuroFilter y{kPositionMinCutoff, kPositionBeta};
    OneEuroFilter angle{kAngleMinCutoff, kAngleBeta};
    bool started = false;
    double rawAngle = 0;  // unwrapped, so the filter never sees a jump of 2π
    double lastSeen = 0;
    double lastSpeed = 0;
    double lastRotationSpeed = 0;
    bool moving = false;  // when it was last seen
    CardPose pose;
  };

  // Where a sighting lies on the table, and its angle on the mat.
  bool locate(const TagSighting& s, Point& table, double& angle) const;
  void follow(Track& t, Point table, double angle, double time);

  TagSearch search_;
  MatTracker mat_;
  std::map<int, Track> tracks_;
  std::vector<TagSighting> sightings_;
  std::vector<CardPose> cards_;
};

}  // namespace mesarion::camera
