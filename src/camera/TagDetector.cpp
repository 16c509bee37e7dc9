#include "camera/TagDetector.h"

#include <apriltag/apriltag.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace mesarion::camera {

namespace {
// The smallest region worth handing to the detector: less holds no tag it can decode.
constexpr int kMinRegionSide = 16;
}  // namespace

double meanSide(const TagSighting& s) {
  double sum = 0;
  for (unsigned i = 0; i < 4; ++i) {
    const Point a = s.corners[i];
    const Point b = s.corners[(i + 1) % 4];
    sum += std::hypot(b.x - a.x, b.y - a.y);
  }
  return sum / 4;
}

// Clamps both edges and derives the size from them: x = -10 with width 30 becomes 0 to 20 in a
// wider picture, and a region wholly outside ends up with no area.
Region clip(Region region, const GreyView& picture) {
  const int x0 = std::clamp(region.x, 0, picture.width);
  const int y0 = std::clamp(region.y, 0, picture.height);
  const int x1 = std::clamp(region.x + region.width, 0, picture.width);
  const int y1 = std::clamp(region.y + region.height, 0, picture.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

TagDetector::TagDetector(float decimate) : detector_(apriltag_detector_create()), decimate_(decimate) {
  if (detector_ == nullptr) throw std::runtime_error("apriltag_detector_create failed");
  apriltag_detector_add_family_bits(detector_, family_.get(), kCorrectedBits);
  detector_->quad_decimate = decimate;
  detector_->quad_sigma = 0.0F;
  detector_->nthreads = 1;
  detector_->refine_edges = true;
  detector_->decode_sharpening = 0.25;
}

TagDetector::~TagDetector() {
  if (detector_ != nullptr) apriltag_detector_destroy(detector_);
}

// The family's move hands over the same library object, so the pointer registered in the detector
// stays valid.
TagDetector::TagDetector(TagDetector&& other) noexcept
    : family_(std::move(other.family_)),
      detector_(std::exchange(other.detector_, nullptr)),
      decimate_(other.decimate_) {}

TagDetector& TagDetector::operator=(TagDetector&& other) noexcept {
  if (this != &other) {
    // The old detector goes first, since destroying it still touches the old family, which the
    // next assignment frees.
    if (detector_ != nullptr) apriltag_detector_destroy(detector_);
    family_ = std::move(other.family_);
    detector_ = std::exchange(other.detector_, nullptr);
    decimate_ = other.decimate_;
  }
  return *this;
}

std::vector<TagSighting> TagDetector::detect(const GreyView& picture, Region region, float decimate) const {
  std::vector<TagSighting> found;
  const Region r = clip(region, picture);
  if (r.width < kMinRegionSide || r.height < kMinRegionSide || picture.pixels == nullptr) return found;
  const int x0 = r.x;
  const int y0 = r.y;

  // A view into the caller's rows: the detector reads only, and copies what it decimates.
  image_u8_t view{r.width, r.height, picture.stride,
                  const_cast<std::uint8_t*>(picture.pixels) + static_cast<std::ptrdiff_t>(y0) * picture.stride + x0};
  // Set on each call, so a value given to one call does not carry over to the next.
  detector_->quad_decimate = decimate > 0 ? decimate : decimate_;
  zarray_t* detections = apriltag_detector_detect(detector_, &view);
  const int count = zarray_size(detections);
  found.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    apriltag_detection_t* d = nullptr;
    zarray_get(detections, i, &d);
    if (d->hamming > kCorrectedBits || d->decision_margin < kMinMargin) continue;
    TagSighting s;
    s.id = d->id;
    // The library counts from the region's corner, so the clipped offset is added back, here and
    // to the corners.
    s.centre = {d->c[0] + x0, d->c[1] + y0};
    for (int k = 0; k < 4; ++k) s.corners[static_cast<unsigned>(k)] = {d->p[k][0] + x0, d->p[k][1] + y0};
    s.margin = d->decision_margin;
    found.push_back(s);
  }
  apriltag_detections_destroy(detections);
  return found;
}

}  // namespace mesarion::camera
