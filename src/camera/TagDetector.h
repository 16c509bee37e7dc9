// Finds AprilTag 36h11 tags in a grey picture or a region of one: owns one
// libapriltag detector (single-threaded, as the tracker runs on one core) and the
// family it decodes. Move-only; one thread at a time.
#pragma once

#include <array>
#include <vector>

#include "camera/Geometry.h"
#include "camera/GreyImage.h"
#include "camera/TagFamily.h"

struct apriltag_detector;

namespace mesarion::camera {

struct TagSighting {
  int id = 0;
  Point centre;
  // The corners in the picture, in libapriltag's order: counter-clockwise as seen on
  // the picture with y down, from the tag's own bottom left.
  std::array<Point, 4> corners;
  float margin = 0;  // the decoder's decision margin: higher is surer
};

// The mean length of a sighting's four sides, in picture pixels.
double meanSide(const TagSighting& s);

struct Region {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// `region` cut to the part of it inside `picture`.
Region clip(Region region, const GreyView& picture);

class TagDetector {
 public:
  // Corrected bits stay at zero: a wrong id puts a wrong answer on the table, a
  // missed frame costs nothing (the hold covers it).
  static constexpr int kCorrectedBits = 0;
  // Decisions below this margin are noise that happened to decode.
  static constexpr float kMinMargin = 25.0F;

  explicit TagDetector(float decimate = 2.0F);
  ~TagDetector();
  TagDetector(TagDetector&& other) noexcept;
  TagDetector& operator=(TagDetector&& other) noexcept;
  TagDetector(const TagDetector&) = delete;
  TagDetector& operator=(const TagDetector&) = delete;

  // The tags wholly inside `region` of `picture` (clipped to it), in picture
  // coordinates; quads are looked for on the picture shrunk by `decimate` (0: the
  // detector's own), the tags decoded and their edges fitted at full size.
  std::vector<TagSighting> detect(const GreyView& picture, Region region, float decimate = 0) const;
  std::vector<TagSighting> detect(const GreyView& picture) const {
    return detect(picture, {0, 0, picture.width, picture.height});
  }

  // The decimation used when detect() is given none.
  float decimate() const { return decimate_; }

 private:
  TagFamily family_;
  apriltag_detector* detector_ = nullptr;
  float decimate_ = 2.0F;
};

}  // namespace mesarion::camera
