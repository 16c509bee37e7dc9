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
  static constexpr int kBands = 8;
  // A window is this many times the tag's side across, plus its motion.
  static constexpr double kWindowScale = 1.9;
  // Quads are found on a picture shrunk until the tags looked for are about this
  // many pixels across: larger costs time and finds nothing more.
  static constexpr double kQuadPixels = 20.0;
  // The band only has to discover new cards, which a coarser picture does at less
  // cost; where they are is then measured in their own windows.
  static constexpr double kBandQuadPixels = 14.0;
  static constexpr float kMaxDecimate = 6.0F;
  // The mat lies still: its corners are looked for one frame in this many.
  static constexpr int kCornerEvery = 4;
  // A tag lost from its window is looked for there this many frames more.
  static constexpr int kLostFrames = 12;
  // ... in a window widened by its own size for each frame lost, up to this many times.
  static constexpr int kWidenFrames = 3;
  // Bands overlap by this many tag sides, so every tag lies whole in one of them.
  static constexpr double kBandOverlapSides = 1.4;
  // Before any tag is known, bands overlap by this share of the picture's height.
  static constexpr double kDefaultOverlap = 0.12;

  explicit TagSearch(float decimate = 2.0F) : detector_(decimate) {}

  // The tags of one frame; with `wholeFrame` the picture is searched everywhere.
  std::vector<TagSighting> find(const GreyView& frame, bool wholeFrame = false);

 private:
  struct Track {
    TagSighting last;
    Point velocity;  // pixels per frame
    double side = 0;
    int missed = 0;
  };

  struct Search {
    Region region;
    float decimate = 0;
    bool band = false;
  };

  Region nextBand(const GreyView& frame, double largest);
  float decimateFor(double side, double quadPixels = kQuadPixels) const;
  // Whether the tracked tag `id` has its window searched in this frame.
  bool lookedFor(int id, const Track& t) const;
  void remember(const std::vector<TagSighting>& found);

  TagDetector detector_;
  std::map<int, Track> tracks_;
  std::vector<Search> searches_;
  int band_ = 0;
  int frame_ = 0;
};

}  // namespace mesarion::camera
