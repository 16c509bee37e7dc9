#include "camera/CardTracker.h"

#include <cmath>
#include <numbers>

#include "camera/SheetLayout.h"

namespace mesarion::camera {

// The mat's corners are searched one frame in kCornerEvery; between two searches they stay in view.
static_assert(MatTracker::kRecentFrames >= TagSearch::kCornerEvery);

namespace {
constexpr double kTwoPi = 2 * std::numbers::pi;

double wrap(double a) {
  a = std::fmod(a, kTwoPi);
  return a < 0 ? a + kTwoPi : a;
}
}  // namespace

bool CardTracker::locate(const TagSighting& s, Point& table, double& angle) const {
  table = mat_.toTable(s.centre);
  if (table.x < -kTableMargin || table.y < -kTableMargin || table.x > 1 + kTableMargin || table.y > 1 + kTableMargin) {
    return false;
  }
  // The tag's own left-to-right axis, on the sheet: from the middle of its left
  // edge (corners 0 and 3) to the middle of its right edge (corners 1 and 2).
  const Homography& h = mat_.pictureToSheet();
  std::array<Point, 4> q{};
  for (unsigned i = 0; i < 4; ++i) q[i] = h.apply(s.corners[i]);
  const double dx = (q[1].x + q[2].x - q[0].x - q[3].x) / 2;
  const double dy = (q[1].y + q[2].y - q[0].y - q[3].y) / 2;
  angle = std::atan2(dy, dx);
  return true;
}

void CardTracker::follow(Track& t, Point table, double angle, double time) {
  const bool fresh = !t.started;
  t.started = true;
  if (fresh) {
    t.rawAngle = angle;
  } else {
    // The nearest turn to the angle before: the filter follows a card turning past 0.
    t.rawAngle += std::remainder(angle - t.rawAngle, kTwoPi);
  }
  CardPose& p = t.pose;
  p.x = t.x.filter(table.x, time);
  p.y = t.y.filter(table.y, time);
  p.angle = wrap(t.angle.filter(t.rawAngle, time));
  p.xSpeed = t.x.speed();
  p.ySpeed = t.y.speed();
  p.rotationSpeed = t.angle.speed() / kTwoPi;
  const double dt = time - t.lastSeen;
  const double speed = std::hypot(p.xSpeed, p.ySpeed);
  if (!fresh && dt > 0) {
    p.motionAcceleration = (speed - t.lastSpeed) / dt;
    p.rotationAcceleration = (p.rotationSpeed - t.lastRotationSpeed) / dt;
  }
  t.lastSpeed = speed;
  t.moving = speed > kMovingSpeed;
  t.lastRotationSpeed = p.rotationSpeed;
  t.lastSeen = time;
  p.seen = true;
}

void CardTracker::process(const GreyView& frame, double time, bool wholeFrame) {
  sightings_ = search_.find(frame, wholeFrame, SearchHint{mat_.pictureArea(), mat_.smallestCardSide()});
  mat_.update(sightings_);
  cards_.clear();
  if (!mat_.known()) return;

  for (auto& [figure, t] : tracks_) t.pose.seen = false;
  for (const TagSighting& s : sightings_) {
    if (!layout::isFigure(s.id)) continue;
    Point table;
    double angle = 0;
    if (!locate(s, table, angle)) continue;
    auto [it, added] = tracks_.try_emplace(s.id);
    it->second.pose.figure = s.id;
    follow(it->second, table, angle, time);
  }
  std::erase_if(tracks_, [time](const auto& entry) {
    const Track& t = entry.second;
    return !t.pose.seen && time - t.lastSeen > (t.moving ? kMovingHoldSeconds : kHoldSeconds);
  });
  for (auto& [figure, t] : tracks_) {
    if (!t.pose.seen) {
      // Held still where it was last seen.
      t.pose.xSpeed = t.pose.ySpeed = t.pose.rotationSpeed = 0;
      t.pose.motionAcceleration = t.pose.rotationAcceleration = 0;
    }
    cards_.push_back(t.pose);
  }
}

}  // namespace mesarion::camera
