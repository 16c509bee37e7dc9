// The mat from whatever corners are in view: any two corner tags find it, on the
// sheets printed now and on the first ones, and once found it is kept while the
// corners in view agree with it, and follows the camera when they do not.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "camera/DeskFrames.h"
#include "camera/SheetLayout.h"

namespace mesarion::camera {
namespace {

using testing::DeskFrame;
using testing::findCard;
using testing::track;

constexpr double kDeg = std::numbers::pi / 180;

DeskCamera cameraOf(int width, int height, double tilt, double yaw, double share = 0.8) {
  DeskCamera c;
  c.width = width;
  c.height = height;
  c.tiltDegrees = tilt;
  c.yawDegrees = yaw;
  c.matShare = share;
  return c;
}

// Both axes measured in table widths of the sheet, so the tolerance is the same across and down.
double positionError(const CardPose& c, const DeskCard& truth, const layout::MatSheet& sheet = layout::kA4Mat) {
  return std::hypot(c.x - truth.table.x, (c.y - truth.table.y) * sheet.tableHeight / sheet.tableWidth);
}

const std::vector<DeskCard> kCards{
    {1, {0.2, 0.25}, 10 * kDeg}, {5, {0.5, 0.55}, 200 * kDeg}, {9, {0.8, 0.8}, 300 * kDeg}, {3, {0.7, 0.3}, 90 * kDeg}};

// A hand, seen from above, over the corner tag `corner` of the mat.
Hand handOverCorner(const DeskCamera& camera, const layout::MatSheet& sheet, int corner, double size) {
  const Point c = SyntheticDesk::sheetToPicture(camera, sheet).apply(sheet.cornerCentre(corner));
  // Reaching in from outside the mat, so the arm covers desk and not cards.
  const double inward = std::atan2(camera.height / 2.0 - c.y, camera.width / 2.0 - c.x);
  return Hand{c, size, inward};
}

struct HiddenCase {
  const char* name;
  std::vector<int> hidden;
  bool found;
  double tolerance;  // table widths
  DeskMat mat;
};

class HiddenCorners : public ::testing::TestWithParam<HiddenCase> {};

TEST_P(HiddenCorners, TwoCornersInViewAreEnough) {
  const HiddenCase& c = GetParam();
  const DeskCamera camera = cameraOf(640, 480, 18, 4);
  DeskLook look;
  look.blurSigma = 0.8;
  look.noiseSigma = 2;
  for (int corner : c.hidden) look.hands.push_back(handOverCorner(camera, *c.mat.sheet, corner, 42));
  const std::vector<DeskFrame> frames(4, DeskFrame{kCards, look, true});
  const auto reported = track(frames, camera, 30, c.mat);
  ASSERT_EQ(reported.size(), frames.size());
  const auto& cards = reported.back();
  if (!c.found) {
    EXPECT_TRUE(cards.empty()) << cards.size() << " cards sent from one corner";
    return;
  }
  ASSERT_EQ(cards.size(), kCards.size());
  for (const DeskCard& truth : kCards) {
    const CardPose* seen = findCard(cards, truth.figure);
    ASSERT_NE(seen, nullptr) << "figure " << truth.figure;
    EXPECT_LT(positionError(*seen, truth, *c.mat.sheet), c.tolerance)
        << "figure " << truth.figure << " at " << seen->x << ", " << seen->y;
    EXPECT_LT(std::abs(std::remainder(seen->angle - truth.angle, 2 * std::numbers::pi)), 3 * kDeg)
        << "figure " << truth.figure;
  }
}

const DeskMat kFirstA4{&layout::kA4Mat, layout::kFirstCornerTagSize};
const DeskMat kLetter{&layout::kLetterMat, layout::kCornerTagSize};

INSTANTIATE_TEST_SUITE_P(Desks, HiddenCorners,
                         ::testing::Values(HiddenCase{"AllFour", {}, true, 0.005, {}},
                                           HiddenCase{"TopTwoHidden", {0, 1}, true, 0.01, {}},
                                           HiddenCase{"BottomTwoHidden", {2, 3}, true, 0.01, {}},
                                           HiddenCase{"LeftTwoHidden", {0, 3}, true, 0.01, {}},
                                           HiddenCase{"DiagonalTwoHidden", {0, 2}, true, 0.006, {}},
                                           HiddenCase{"OneHidden", {1}, true, 0.006, {}},
                                           HiddenCase{"ThreeHiddenNothingSent", {0, 1, 2}, false, 0, {}},
                                           HiddenCase{"FirstSheetAllFour", {}, true, 0.005, kFirstA4},
                                           HiddenCase{"FirstSheetTopTwoHidden", {0, 1}, true, 0.01, kFirstA4},
                                           HiddenCase{"LetterRightTwoHidden", {1, 2}, true, 0.01, kLetter}),
                         [](const auto& named) { return std::string(named.param.name); });

// Frames from one camera, then from the same camera moved along the desk.
std::vector<std::vector<CardPose>> beforeAndAfter(const std::vector<DeskFrame>& before, const DeskCamera& first,
                                                  const std::vector<DeskFrame>& after, const DeskCamera& second) {
  auto reported = track(before, first);
  TagFamily family;
  SyntheticDesk desk(family);
  std::vector<GreyImage> pictures;
  for (const DeskFrame& f : before) pictures.push_back(desk.picture(f.cards, first, f.look, f.showMat));
  for (const DeskFrame& f : after) pictures.push_back(desk.picture(f.cards, second, f.look, f.showMat));
  CardTracker tracker;
  std::vector<std::vector<CardPose>> all;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    tracker.process(pictures[i].view(), static_cast<double>(i) / 30);
    all.push_back(tracker.cards());
  }
  return all;
}

TEST(KeptMat, StaysWhileCornersAreHiddenAndFollowsTheCameraWhenItMoves) {
  const DeskCamera first = cameraOf(640, 480, 15, 0);
  DeskCamera second = first;
  second.offset = {18, -10};
  second.yawDegrees = 3;
  DeskLook bothTopHidden;
  for (int corner : {0, 1}) bothTopHidden.hands.push_back(handOverCorner(first, layout::kA4Mat, corner, 42));
  DeskLook bottomHiddenMoved;
  for (int corner : {2, 3}) bottomHiddenMoved.hands.push_back(handOverCorner(second, layout::kA4Mat, corner, 42));
  std::vector<DeskFrame> before(3, DeskFrame{kCards, {}, true});
  for (int i = 0; i < 5; ++i) before.push_back(DeskFrame{kCards, bothTopHidden, true});
  // Moved, and now the other two corners are hidden: the two in view tell where the mat went.
  const std::vector<DeskFrame> after(6, DeskFrame{kCards, bottomHiddenMoved, true});
  const auto reported = beforeAndAfter(before, first, after, second);
  for (std::size_t i = 1; i < reported.size(); ++i) {
    // The frame of the move itself may find the cards where they were; from the next on, where they are.
    if (i == before.size()) continue;
    ASSERT_EQ(reported[i].size(), kCards.size()) << "frame " << i;
    for (const DeskCard& truth : kCards) {
      const CardPose* seen = findCard(reported[i], truth.figure);
      ASSERT_NE(seen, nullptr) << "frame " << i << " figure " << truth.figure;
      EXPECT_LT(positionError(*seen, truth), 0.012) << "frame " << i << " figure " << truth.figure;
    }
  }
}

// Nine cards drifting and turning, a corner tag now and then seen askew beside
// them (a card's edge over its white ring): the mat stands on the corners that
// agree, and no card strays.
TEST(KeptMat, CardsMovingBesideTheCornersDoNotMoveTheMat) {
  const DeskCamera camera = cameraOf(1280, 720, 20, 0, 0.75);
  const std::vector<DeskCard> base{
      {1, {0.17, 0.2}, 180 * kDeg},  {2, {0.5, 0.2}, 30 * kDeg},  {3, {0.83, 0.2}, 355 * kDeg},
      {4, {0.17, 0.52}, 90 * kDeg},  {5, {0.5, 0.52}, 12 * kDeg}, {6, {0.83, 0.52}, 270 * kDeg},
      {7, {0.17, 0.84}, 350 * kDeg}, {8, {0.5, 0.84}, 45 * kDeg}, {9, {0.83, 0.84}, 300 * kDeg}};
  TagFamily family;
  SyntheticDesk desk(family);
  CardTracker tracker;
  constexpr int kFrames = 60;
  for (int i = 0; i < kFrames; ++i) {
    // A few millimetres over the second, as hands nudge cards.
    const double t = i / 60.0;
    std::vector<DeskCard> cards = base;
    for (DeskCard& c : cards) {
      c.table.x += 0.01 * std::sin(2 * std::numbers::pi * t + c.figure);
      c.table.y += 0.015 * std::cos(2 * std::numbers::pi * t + c.figure);
      c.angle += 10 * kDeg * std::sin(2 * std::numbers::pi * t);
    }
    DeskLook look;
    look.blurSigma = 1.0;
    look.noiseSigma = 3;
    look.lightGradient = 0.2;
    look.seed = static_cast<std::uint32_t>(i + 1);
    const GreyImage picture = desk.picture(cards, camera, look);
    tracker.process(picture.view(), t);
    if (i < 2) continue;
    ASSERT_EQ(tracker.mat().cornersUsed(), 4) << "frame " << i;
    for (const DeskCard& truth : cards) {
      const CardPose* seen = findCard(tracker.cards(), truth.figure);
      ASSERT_NE(seen, nullptr) << "frame " << i << " figure " << truth.figure;
      // The smoothing lags a moving card a little, never by a centimetre.
      EXPECT_LT(positionError(*seen, truth), 0.006) << "frame " << i << " figure " << truth.figure;
    }
  }
}

}  // namespace
}  // namespace mesarion::camera
