#include "camera/MatTracker.h"

#include <algorithm>
#include <cmath>

namespace mesarion::camera {

namespace {

// A corner tag's five known points on the sheet, in the order Kept holds them:
// libapriltag's corners (counter-clockwise from the tag's own bottom left, y down
// on the sheet), then the centre.
std::array<Point, 5> sheetPoints(const layout::MatSheet& sheet, int corner, double size) {
  const Point c = sheet.cornerCentre(corner);
  const double h = size / 2;
  return {{{c.x - h, c.y + h}, {c.x + h, c.y + h}, {c.x + h, c.y - h}, {c.x - h, c.y - h}, c}};
}

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

int MatTracker::cornersUsed() const {
  if (!known()) return 0;
  return static_cast<int>(std::count_if(kept_.begin(), kept_.end(), [](const auto& k) { return k.has_value(); }));
}

bool MatTracker::agrees(const Kept& k, int corner) const {
  const auto expected = sheetPoints(*sheet_, corner, cornerSize_);
  const double tolerance = std::max(kAgreePixels, kAgreeShare * k.side);
  for (unsigned i = 0; i < expected.size(); ++i) {
    if (distance(sheetToPicture_.apply(expected[i]), k.points[i]) > tolerance) return false;
  }
  return true;
}

bool MatTracker::refit(const layout::MatSheet& sheet) {
  double sides = 0;
  int count = 0;
  for (const auto& k : kept_) {
    if (!k) continue;
    sides += k->side;
    ++count;
  }
  // One tag alone would do in principle, but the table lies far beyond it: a
  // fraction of a pixel on its corners becomes centimetres across the mat.
  if (count < 2) return false;
  std::optional<Homography> best;
  double bestError = 0;
  double bestSize = 0;
  for (const double size : sheet.cornerSizes) {
    std::vector<Point> from;
    std::vector<Point> to;
    for (unsigned c = 0; c < 4; ++c) {
      if (!kept_[c]) continue;
      const auto points = sheetPoints(sheet, static_cast<int>(c), size);
      from.insert(from.end(), points.begin(), points.end());
      to.insert(to.end(), kept_[c]->points.begin(), kept_[c]->points.end());
    }
    const auto h = Homography::fit(from, to);
    if (!h) continue;
    double squares = 0;
    for (std::size_t i = 0; i < from.size(); ++i) squares += std::pow(distance(h->apply(from[i]), to[i]), 2);
    const double error = std::sqrt(squares / static_cast<double>(from.size()));
    if (!best || error < bestError) {
      best = h;
      bestError = error;
      bestSize = size;
    }
  }
  if (!best || bestError > std::max(kFitPixels, kFitShare * sides / count)) return false;
  const auto inverse = best->inverse();
  if (!inverse) return false;
  sheetToPicture_ = *best;
  pictureToSheet_ = inverse;
  cornerSize_ = bestSize;
  for (int i = 0; i < 4; ++i) corners_[static_cast<unsigned>(i)] = best->apply(sheet.cornerCentre(i));
  // The table grown by a card's tag each side holds the corner tags and the tag of
  // any card whose centre lies on the table.
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  for (int i = 0; i < 4; ++i) {
    const Point c = sheet.cornerCentre(i);
    const Point out{c.x + (i == 1 || i == 2 ? 1 : -1) * layout::kCardTagSize,
                    c.y + (i >= 2 ? 1 : -1) * layout::kCardTagSize};
    const Point p = best->apply(out);
    left = i == 0 ? p.x : std::min(left, p.x);
    right = i == 0 ? p.x : std::max(right, p.x);
    top = i == 0 ? p.y : std::min(top, p.y);
    bottom = i == 0 ? p.y : std::max(bottom, p.y);
  }
  area_ = {static_cast<int>(std::floor(left)), static_cast<int>(std::floor(top)),
           static_cast<int>(std::ceil(right - left)) + 1, static_cast<int>(std::ceil(bottom - top)) + 1};
  smallestCardSide_ = 0;
  for (int i = 0; i < 4; ++i) {
    const Point c = sheet.cornerCentre(i);
    const Point p = best->apply(c);
    for (const Point step : {Point{layout::kCardTagSize, 0}, Point{0, layout::kCardTagSize}}) {
      const double side = distance(p, best->apply({c.x + step.x, c.y + step.y}));
      smallestCardSide_ = smallestCardSide_ == 0 ? side : std::min(smallestCardSide_, side);
    }
  }
  return true;
}

void MatTracker::chooseSheet(const std::vector<TagSighting>& sightings) {
  std::array<int, layout::kMats.size()> seen{};
  for (const TagSighting& s : sightings) {
    for (std::size_t m = 0; m < layout::kMats.size(); ++m) {
      if (layout::kMats[m]->corner(s.id) >= 0) ++seen[m];
    }
  }
  std::size_t current = 0;
  for (std::size_t m = 0; m < layout::kMats.size(); ++m) {
    if (layout::kMats[m] == sheet_) current = m;
  }
  if (seen[current] > 0) return;
  for (std::size_t m = 0; m < layout::kMats.size(); ++m) {
    // A known mat gives way only to another seen as surely as it could be found.
    if (seen[m] == 0 || (known() && seen[m] < 2)) continue;
    sheet_ = layout::kMats[m];
    kept_ = {};
    pictureToSheet_.reset();
    smallestCardSide_ = 0;
    framesSince_.fill(kRecentFrames);
    return;
  }
}

void MatTracker::update(const std::vector<TagSighting>& sightings) {
  chooseSheet(sightings);
  const layout::MatSheet& sheet = *sheet_;
  std::array<std::optional<Kept>, 4> seen;
  for (const TagSighting& s : sightings) {
    const int corner = sheet.corner(s.id);
    if (corner < 0 || seen[static_cast<unsigned>(corner)]) continue;
    Kept k;
    for (unsigned i = 0; i < 4; ++i) k.points[i] = s.corners[i];
    k.points[4] = s.centre;
    k.side = meanSide(s);
    seen[static_cast<unsigned>(corner)] = k;
  }
  cornersSeen_ = 0;
  for (unsigned i = 0; i < 4; ++i) {
    framesSince_[i] = seen[i] ? 0 : std::min(framesSince_[i] + 1, kRecentFrames);
    if (framesSince_[i] < kRecentFrames) ++cornersSeen_;
    if (kept_[i]) ++kept_[i]->age;
  }

  if (known()) {
    std::array<bool, 4> agreeing{};
    int agree = 0;
    int disagree = 0;
    for (unsigned i = 0; i < 4; ++i) {
      if (!seen[i]) continue;
      agreeing[i] = agrees(*seen[i], static_cast<int>(i));
      // Only the corners the mat was made from can say it moved.
      if (kept_[i]) ++(agreeing[i] ? agree : disagree);
    }
    // A camera or mat that moved moves every corner in view. One corner out of
    // place while others agree is that corner's trouble (a card over part of it, a
    // curled paper corner): its sighting is left out and the mat stands. A lone
    // corner in view that disagrees is believed only once it has kept disagreeing.
    loneDisagreement_ = disagree == 1 && agree == 0 ? loneDisagreement_ + 1 : 0;
    const bool moved =
        (disagree >= 2 && disagree > agree) || (disagree == 1 && agree == 0 && loneDisagreement_ >= kLoneFrames);
    if (!moved) {
      std::array<bool, 4> joining{};
      for (unsigned i = 0; i < 4; ++i) {
        if (!seen[i] || kept_[i]) continue;
        // A corner new to the mat joins it; one that disagrees shows where a mat
        // found from fewer corners was guessed wrong, if it fits with them.
        kept_[i] = seen[i];
        joining[i] = !agreeing[i];
      }
      for (unsigned i = 0; i < 4; ++i) {
        if (!seen[i] || !agreeing[i] || kept_[i]->age == 0) continue;
        Kept& k = *kept_[i];
        ++k.blended;
        const double weight = std::max(kCornerSmoothing, 1.0 / k.blended);
        for (unsigned p = 0; p < k.points.size(); ++p) {
          k.points[p].x += weight * (seen[i]->points[p].x - k.points[p].x);
          k.points[p].y += weight * (seen[i]->points[p].y - k.points[p].y);
        }
        k.side = seen[i]->side;
        k.age = 0;
      }
      // A fit that fails leaves the mat as it was, without the corners that would not fit.
      if (!refit(sheet)) {
        for (unsigned i = 0; i < 4; ++i) {
          if (joining[i]) kept_[i].reset();
        }
        refit(sheet);
      }
      return;
    }
    // The camera or the mat moved: only what is in view now tells where it lies.
    loneDisagreement_ = 0;
    kept_ = seen;
    pictureToSheet_.reset();
    smallestCardSide_ = 0;
    refit(sheet);
    return;
  }

  for (unsigned i = 0; i < 4; ++i) {
    if (seen[i]) kept_[i] = seen[i];
    if (kept_[i] && kept_[i]->age > kGatherFrames) kept_[i].reset();
  }
  // Corners gathered over frames that do not fit together were seen before and
  // after a move: those of this frame win.
  const auto gathered = std::count_if(kept_.begin(), kept_.end(), [](const auto& k) { return k.has_value(); });
  if (gathered >= 2 && !refit(sheet)) {
    kept_ = seen;
    refit(sheet);
  }
}

Point MatTracker::toTable(Point picture) const { return sheet_->sheetToTable(pictureToSheet_->apply(picture)); }

}  // namespace mesarion::camera
