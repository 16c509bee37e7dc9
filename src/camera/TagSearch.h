// Where to look for tags in each frame, so that a frame costs less than one
// detection over the whole picture: a window around every tag of the frame before
// (moved on by its speed), and one horizontal band of the picture in turn, so that
// a newly placed card is found within kBands frames. One thread at a time.
#pragma once

#include <map>
#include <vector>

#include "camera/TagDetector.h"

namespace mesarion::camera {

class TagSearch {
 public:
  // The bands the picture is cut into; a new card waits at most this many frames.
  static constexpr int kBands = 5;
  // A window is this many times the tag's side across, plus its motion.
  static constexpr double kWindowScale = 2.4;
  // A tag lost from its window is looked for there this many frames more.
  static constexpr int kLostFrames = 12;
  // Bands overlap by this many tag sides, so every tag lies whole in one of them.
  static constexpr double kBandOverlapSides = 1.4;
  // Before any tag is known, bands overlap by this share of the picture's height.
  static constexpr double kDefaultOverlap = 0.12;

  explicit TagSearch(float decimate = 2.0F) : detector_(decimate) {}

  // The tags of one frame; with `wholeFrame` the picture is searched everywhere.
  std::vector<TagSighting> find(const GreyView& frame, bool wholeFrame = false);

  // The windows and band searched in the latest frame (for the preview).
  const std::vector<Region>& regions() const { return regions_; }
  const TagDetector& detector() const { return detector_; }

 private:
  struct Track {
    TagSighting last;
    Point velocity;  // pixels per frame
    double side = 0;
    int missed = 0;
  };

  Region nextBand(const GreyView& frame);
  void remember(const std::vector<TagSighting>& found);

  TagDetector detector_;
  std::map<int, Track> tracks_;
  std::vector<Region> regions_;
  int band_ = 0;
};

}  // namespace mesarion::camera
