#include "camera/TagSearch.h"

#include <algorithm>
#include <cmath>

#include "camera/SheetLayout.h"

namespace mesarion::camera {

namespace {

double sideOf(const TagSighting& s) {
  double sum = 0;
  for (unsigned i = 0; i < 4; ++i) {
    const Point a = s.corners[i];
    const Point b = s.corners[(i + 1) % 4];
    sum += std::hypot(b.x - a.x, b.y - a.y);
  }
  return sum / 4;
}

bool contains(const Region& outer, const Region& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

}  // namespace

bool TagSearch::lookedFor(int id, const Track& t) const {
  // A still corner is looked for one frame in kCornerEvery; a lost one in every frame.
  return layout::matCorner(id) < 0 || t.missed > 0 || frame_ % kCornerEvery == 0;
}

float TagSearch::decimateFor(double side, double quadPixels) const {
  if (side <= 0) return detector_.decimate();
  return std::clamp(static_cast<float>(std::floor(side / quadPixels)), 1.0F, kMaxDecimate);
}

Region TagSearch::nextBand(const GreyView& frame, double largest) {
  const double overlap = largest > 0 ? largest * kBandOverlapSides : frame.height * kDefaultOverlap;
  const double step = static_cast<double>(frame.height) / kBands;
  const int top = static_cast<int>(std::floor(step * band_ - overlap / 2));
  const int bottom = static_cast<int>(std::ceil(step * (band_ + 1) + overlap / 2));
  band_ = (band_ + 1) % kBands;
  return clip({0, top, frame.width, bottom - top}, frame);
}

std::vector<TagSighting> TagSearch::find(const GreyView& frame, bool wholeFrame) {
  searches_.clear();
  ++frame_;
  double largest = 0;
  double smallest = 0;
  for (const auto& [id, t] : tracks_) {
    largest = std::max(largest, t.side);
    smallest = smallest == 0 ? t.side : std::min(smallest, t.side);
  }
  if (wholeFrame) {
    searches_.push_back({{0, 0, frame.width, frame.height}, detector_.decimate(), false});
  } else {
    // A new card is about as large as the ones already there.
    const Region band = nextBand(frame, largest);
    const float bandDecimate = std::max(decimateFor(smallest, kBandQuadPixels), detector_.decimate());
    searches_.push_back({band, bandDecimate, true});
    for (const auto& [id, t] : tracks_) {
      if (!lookedFor(id, t)) continue;
      const Point c{t.last.centre.x + t.velocity.x, t.last.centre.y + t.velocity.y};
      // A tag lost from its window was perhaps slid away fast: look wider each frame it stays lost.
      const double half =
          t.side * kWindowScale / 2 * (1 + std::min(t.missed, kWidenFrames)) + std::hypot(t.velocity.x, t.velocity.y);
      const Region window = clip({static_cast<int>(c.x - half), static_cast<int>(c.y - half),
                                  static_cast<int>(2 * half) + 1, static_cast<int>(2 * half) + 1},
                                 frame);
      // A window the band covers as finely adds nothing.
      const float decimate = decimateFor(t.side);
      if (!contains(band, window) || bandDecimate > decimate) searches_.push_back({window, decimate, false});
    }
  }

  // The same tag seen in two overlapping windows is kept once, the surer sighting;
  // the band's coarser sightings count only for tags no window saw.
  std::map<int, TagSighting> best;
  for (const bool band : {false, true}) {
    for (const Search& search : searches_) {
      if (search.band != band) continue;
      for (const TagSighting& s : detector_.detect(frame, search.region, search.decimate)) {
        auto [it, added] = best.emplace(s.id, s);
        if (!added && !band && s.margin > it->second.margin) it->second = s;
      }
    }
  }
  std::vector<TagSighting> found;
  found.reserve(best.size());
  for (auto& [id, s] : best) found.push_back(s);
  remember(found);
  return found;
}

void TagSearch::remember(const std::vector<TagSighting>& found) {
  // A corner not looked for this frame has not been missed.
  for (auto& [id, t] : tracks_) {
    if (lookedFor(id, t)) ++t.missed;
  }
  for (const TagSighting& s : found) {
    auto [it, added] = tracks_.try_emplace(s.id);
    Track& t = it->second;
    t.velocity = added || t.missed > 1 ? Point{} : Point{s.centre.x - t.last.centre.x, s.centre.y - t.last.centre.y};
    t.last = s;
    t.side = sideOf(s);
    t.missed = 0;
  }
  std::erase_if(tracks_, [](const auto& entry) { return entry.second.missed > kLostFrames; });
  // A tag not seen keeps its window where it was last, not where it was heading.
  for (auto& [id, t] : tracks_) {
    if (t.missed > 0) t.velocity = {};
  }
}

}  // namespace mesarion::camera
