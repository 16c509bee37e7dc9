// Where to look for tags in each frame, so that a frame costs less than one
// detection over the whole picture: a window around every tag of the frame before
// (moved on by its speed), and, once the mat is known, one horizontal band of the
// mat in turn, so that a newly placed card is found within kBands frames. While the
// mat is unknown the picture is hunted part by part instead: the last place the mat
// was seen first, then the whole picture coarsely, then in tiles ever finer, each
// frame one part no larger than a frame may afford. One thread at a time.
#pragma once

#include <array>
#include <map>
#include <vector>

#include "camera/TagDetector.h"

namespace mesarion::camera {

// What the mat tells the search: where the table lies in the picture (its corner
// tags included) and how many pixels a card's tag has where it is smallest there.
// Empty while the mat is unknown.
struct SearchHint {
  Region mat;
  double cardSide = 0;
};

class TagSearch {
 public:
  // The bands the mat is cut into; a new card waits at most this many frames.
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
  // Before any tag is known, bands overlap by this share of the mat's height.
  static constexpr double kDefaultOverlap = 0.12;

  // The hunt while the mat is unknown. Detection costs about the same for every
  // pixel of the shrunk picture, so one part of it may hold this many pixels
  // times the square of its decimation: about 5 ms of a 2.4 GHz core (bench_camera's
  // BM_OursMatUnknown), leaving room in 8 ms for the windows around the tags seen.
  static constexpr double kHuntPixels = 48000;
  // Coarsest first: a near mat is found in the first frame, a far one later.
  static constexpr std::array<float, 3> kHuntDecimations{4.0F, 2.0F, 1.0F};
  // Tiles overlap by this many pixels times their decimation: a tag small enough
  // to need that decimation lies whole in one of them.
  static constexpr int kTileOverlap = 40;

  explicit TagSearch(float decimate = 2.0F) : detector_(decimate) {}

  // The tags of one frame. With `wholeFrame` the picture is searched everywhere at
  // once (a still picture); else with `hint.mat` empty it is hunted, part by part.
  std::vector<TagSighting> find(const GreyView& frame, bool wholeFrame = false, const SearchHint& hint = {});

  // The parts the hunt looks at in turn in a picture of this size, in order.
  static std::vector<Region> huntParts(int width, int height, std::vector<float>* decimations = nullptr);
  // `area` cut into tiles of at most kHuntPixels·d² pixels each, overlapping.
  static std::vector<Region> tiles(Region area, float decimate);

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

  Region nextBand(Region area, double largest);
  Search nextHunt(const GreyView& frame);
  float decimateFor(double side, double quadPixels = kQuadPixels) const;
  // Whether the tracked tag `id` has its window searched in this frame.
  bool lookedFor(int id, const Track& t) const;
  void remember(const std::vector<TagSighting>& found);

  TagDetector detector_;
  std::map<int, Track> tracks_;
  std::vector<Search> searches_;
  int band_ = 0;
  int frame_ = 0;
  // The hunt: its parts for the picture's size, the next one, and the last place
  // the mat was seen, searched before them when it is lost.
  std::vector<Search> hunt_;
  std::size_t huntNext_ = 0;
  int huntWidth_ = 0;
  int huntHeight_ = 0;
  SearchHint lastMat_;
  std::vector<Search> lastPlace_;
  // The mat just found is searched whole for its cards, in parts, before the bands.
  std::vector<Search> newMat_;
};

}  // namespace mesarion::camera
