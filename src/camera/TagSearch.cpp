#include "camera/TagSearch.h"

#include <algorithm>
#include <cmath>

#include "camera/SheetLayout.h"

namespace mesarion::camera {

namespace {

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

Region TagSearch::nextBand(Region area, double largest) {
  const double overlap = largest > 0 ? largest * kBandOverlapSides : area.height * kDefaultOverlap;
  const double step = static_cast<double>(area.height) / kBands;
  const int top = area.y + static_cast<int>(std::floor(step * band_ - overlap / 2));
  const int bottom = area.y + static_cast<int>(std::ceil(step * (band_ + 1) + overlap / 2));
  band_ = (band_ + 1) % kBands;
  return {area.x, top, area.width, bottom - top};
}

std::vector<Region> TagSearch::tiles(Region area, float decimate) {
  const double budget = kHuntPixels * decimate * decimate;
  const int overlap = static_cast<int>(kTileOverlap * decimate);
  if (area.width <= 0 || area.height <= 0) return {};
  if (static_cast<double>(area.width) * area.height <= budget) return {area};
  // The fewest tiles, each within the budget: try every number of columns that
  // leaves a tile wider than the overlap.
  int bestColumns = 0;
  int bestRows = 0;
  for (int columns = 1; columns <= area.width; ++columns) {
    const int width = (area.width + (columns - 1) * overlap + columns - 1) / columns;
    if (width <= overlap) break;
    const int tallest = static_cast<int>(budget / width);
    if (tallest <= overlap) continue;
    const int rows = std::max(1, (area.height - overlap + tallest - overlap - 1) / (tallest - overlap));
    if (bestColumns == 0 || columns * rows < bestColumns * bestRows) {
      bestColumns = columns;
      bestRows = rows;
    }
  }
  if (bestColumns == 0) return {area};
  const int width = (area.width + (bestColumns - 1) * overlap + bestColumns - 1) / bestColumns;
  const int height = (area.height + (bestRows - 1) * overlap + bestRows - 1) / bestRows;
  std::vector<Region> out;
  for (int r = 0; r < bestRows; ++r) {
    for (int c = 0; c < bestColumns; ++c) {
      const int x = area.x + c * (width - overlap);
      const int y = area.y + r * (height - overlap);
      out.push_back({x, y, std::min(width, area.x + area.width - x), std::min(height, area.y + area.height - y)});
    }
  }
  return out;
}

std::vector<Region> TagSearch::huntParts(int width, int height, std::vector<float>* decimations) {
  const Region whole{0, 0, width, height};
  std::vector<Region> parts;
  for (std::size_t level = 0; level < kHuntDecimations.size(); ++level) {
    // A coarser pass adds nothing where the next finer one covers the picture at once.
    if (level + 1 < kHuntDecimations.size() && tiles(whole, kHuntDecimations[level + 1]).size() == 1) continue;
    for (const Region& r : tiles(whole, kHuntDecimations[level])) {
      parts.push_back(r);
      if (decimations != nullptr) decimations->push_back(kHuntDecimations[level]);
    }
  }
  return parts;
}

TagSearch::Search TagSearch::nextHunt(const GreyView& frame) {
  if (hunt_.empty() || huntWidth_ != frame.width || huntHeight_ != frame.height) {
    std::vector<float> decimations;
    const auto parts = huntParts(frame.width, frame.height, &decimations);
    hunt_.clear();
    for (std::size_t i = 0; i < parts.size(); ++i) hunt_.push_back({parts[i], decimations[i], true});
    huntNext_ = 0;
    huntWidth_ = frame.width;
    huntHeight_ = frame.height;
  }
  if (!lastPlace_.empty()) {
    const Search s = lastPlace_.front();
    lastPlace_.erase(lastPlace_.begin());
    return s;
  }
  const Search s = hunt_[huntNext_ % hunt_.size()];
  huntNext_ = (huntNext_ + 1) % hunt_.size();
  return s;
}

std::vector<TagSighting> TagSearch::find(const GreyView& frame, bool wholeFrame, const SearchHint& hint) {
  searches_.clear();
  ++frame_;
  double largest = 0;
  double smallest = 0;
  for (const auto& [id, t] : tracks_) {
    largest = std::max(largest, t.side);
    smallest = smallest == 0 ? t.side : std::min(smallest, t.side);
  }
  const bool matKnown = hint.mat.width > 0 && hint.mat.height > 0;
  if (matKnown) {
    if (lastMat_.mat.width == 0) {
      const float decimate = decimateFor(hint.cardSide, kBandQuadPixels);
      for (const Region& r : tiles(clip(hint.mat, frame), decimate)) newMat_.push_back({r, decimate, true});
    }
    lastMat_ = hint;
    lastPlace_.clear();
  } else if (lastMat_.mat.width > 0) {
    // Just lost: where it was is the likeliest place to find it again.
    const float decimate = std::min(decimateFor(lastMat_.cardSide, kBandQuadPixels), kHuntDecimations.front());
    for (const Region& r : tiles(clip(lastMat_.mat, frame), decimate)) lastPlace_.push_back({r, decimate, true});
    lastMat_ = {};
    newMat_.clear();
  }
  if (wholeFrame) {
    searches_.push_back({{0, 0, frame.width, frame.height}, detector_.decimate(), false});
  } else {
    Search first;
    if (matKnown && !newMat_.empty()) {
      first = newMat_.front();
      newMat_.erase(newMat_.begin());
    } else if (matKnown) {
      // A new card is about as large as the ones already there.
      first.region = clip(nextBand(clip(hint.mat, frame), largest), frame);
      first.decimate = decimateFor(hint.cardSide > 0 ? hint.cardSide : smallest, kBandQuadPixels);
      first.band = true;
    } else {
      first = nextHunt(frame);
    }
    searches_.push_back(first);
    for (const auto& [id, t] : tracks_) {
      if (!lookedFor(id, t)) continue;
      const Point c{t.last.centre.x + t.velocity.x, t.last.centre.y + t.velocity.y};
      // A tag lost from its window was perhaps slid away fast: look wider each frame it stays lost.
      const double half =
          t.side * kWindowScale / 2 * (1 + std::min(t.missed, kWidenFrames)) + std::hypot(t.velocity.x, t.velocity.y);
      const Region window = clip({static_cast<int>(c.x - half), static_cast<int>(c.y - half),
                                  static_cast<int>(2 * half) + 1, static_cast<int>(2 * half) + 1},
                                 frame);
      // A window the first search covers as finely adds nothing.
      const float decimate = decimateFor(t.side);
      if (!contains(first.region, window) || first.decimate > decimate) searches_.push_back({window, decimate, false});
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
    t.side = meanSide(s);
    t.missed = 0;
  }
  std::erase_if(tracks_, [](const auto& entry) { return entry.second.missed > kLostFrames; });
  // A tag not seen keeps its window where it was last, not where it was heading.
  for (auto& [id, t] : tracks_) {
    if (t.missed > 0) t.velocity = {};
  }
}

}  // namespace mesarion::camera
