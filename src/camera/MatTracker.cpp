/*
 * Turns the corner tags of each frame into the map from picture to sheet. update() first ages each
 * corner's count, which happens even when the mat is incomplete, and fits a new map only from four
 * corners of the same frame. Map and corners are replaced together, so they always belong to one
 * fit.
 */
#include "camera/MatTracker.h"

#include <algorithm>
#include <cmath>

#include "camera/SheetLayout.h"

namespace mesarion::camera {

void MatTracker::update(const std::vector<TagSighting>& sightings) {
  std::array<std::optional<TagSighting>, 4> seen;
  int inFrame = 0;
  for (const TagSighting& s : sightings) {
    const int corner = layout::matCorner(s.id);
    // Of two tags with the same corner id, the first sighting counts.
    if (corner < 0 || seen[static_cast<unsigned>(corner)]) continue;
    seen[static_cast<unsigned>(corner)] = s;
    ++inFrame;
  }
  cornersSeen_ = 0;
  for (unsigned i = 0; i < 4; ++i) {
    // Capped at kRecentFrames, which means out of view: unseen, a corner counts 1, 2, 3 and then
    // drops out at 4.
    framesSince_[i] = seen[i] ? 0 : std::min(framesSince_[i] + 1, kRecentFrames);
    if (framesSince_[i] < kRecentFrames) ++cornersSeen_;
  }
  if (inFrame < 4) return;

  std::array<Point, 4> next{};
  for (unsigned i = 0; i < 4; ++i) {
    Point p = seen[i]->centre;
    if (known()) {
      const Point old = corners_[i];
      if (std::hypot(p.x - old.x, p.y - old.y) < kStillCornerPixels) {
        // With x held at 100 and measured at 101, the corner moves to 100.2.
        p = {old.x + kCornerSmoothing * (p.x - old.x), old.y + kCornerSmoothing * (p.y - old.y)};
      }
    }
    next[i] = p;
  }
  std::array<Point, 4> sheet{};
  for (int i = 0; i < 4; ++i) sheet[static_cast<unsigned>(i)] = layout::matCornerCentre(i);
  // Four tags in a line (a folded or misprinted mat) leave the last good mat in place.
  if (auto h = Homography::fromCorners(next, sheet)) {
    pictureToSheet_ = h;
    corners_ = next;
  }
}

Point MatTracker::toTable(Point picture) const { return layout::sheetToTable(pictureToSheet_->apply(picture)); }

}  // namespace mesarion::camera
