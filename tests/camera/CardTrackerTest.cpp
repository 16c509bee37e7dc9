// The card tracker on synthetic desk pictures read through the real capture: every
// card where it lies and turned as it lies, under tilt, blur, noise, uneven light
// and hands; never a wrong figure.
#include <apriltag/apriltag.h>
#include <apriltag/tag36h11.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "camera/CardSender.h"
#include "camera/DeskFrames.h"
#include "camera/SheetLayout.h"

namespace mesarion::camera {
namespace {

using testing::DeskFrame;
using testing::findCard;
using testing::track;

constexpr double kDeg = std::numbers::pi / 180;
// Goals: the centre within 0.5% of the mat's width, the angle within 2°.
constexpr double kPositionTolerance = 0.005;
constexpr double kAngleTolerance = 2 * kDeg;

double angleError(double a, double b) { return std::abs(std::remainder(a - b, 2 * std::numbers::pi)); }

// Both axes measured in mat widths, so the tolerance is the same across and down.
double positionError(const CardPose& c, const DeskCard& truth) {
  const double dx = c.x - truth.table.x;
  const double dy = (c.y - truth.table.y) * layout::kTableHeight / layout::kTableWidth;
  return std::hypot(dx, dy);
}

// Nine cards in three rows, each row lying over the numbers of the row above,
// never over a tag.
const std::vector<DeskCard> kNineCards{
    {1, {0.17, 0.2}, 180 * kDeg},  {2, {0.5, 0.2}, 30 * kDeg},  {3, {0.83, 0.2}, 355 * kDeg},
    {4, {0.17, 0.52}, 90 * kDeg},  {5, {0.5, 0.52}, 12 * kDeg}, {6, {0.83, 0.52}, 270 * kDeg},
    {7, {0.17, 0.84}, 350 * kDeg}, {8, {0.5, 0.84}, 45 * kDeg}, {9, {0.83, 0.84}, 300 * kDeg}};

struct StillCase {
  const char* name;
  DeskCamera camera;
  DeskLook look;
};

DeskCamera cameraOf(int width, int height, double tilt, double yaw, double share = 0.8) {
  DeskCamera c;
  c.width = width;
  c.height = height;
  c.tiltDegrees = tilt;
  c.yawDegrees = yaw;
  c.matShare = share;
  return c;
}

DeskLook lookOf(double blur, double noise, double gradient, std::uint32_t seed = 7) {
  DeskLook l;
  l.blurSigma = blur;
  l.noiseSigma = noise;
  l.lightGradient = gradient;
  l.seed = seed;
  return l;
}

class StillCards : public ::testing::TestWithParam<StillCase> {};

TEST_P(StillCards, EveryCardWhereItLiesAndNoOtherFigure) {
  const StillCase& c = GetParam();
  const std::vector<DeskFrame> frames(3, DeskFrame{kNineCards, c.look, true});
  const auto reported = track(frames, c.camera);
  ASSERT_EQ(reported.size(), frames.size());
  const auto& cards = reported.back();
  for (const DeskCard& truth : kNineCards) {
    const CardPose* seen = findCard(cards, truth.figure);
    ASSERT_NE(seen, nullptr) << "figure " << truth.figure << " not found";
    EXPECT_LT(positionError(*seen, truth), kPositionTolerance)
        << "figure " << truth.figure << " at " << seen->x << ", " << seen->y;
    EXPECT_LT(angleError(seen->angle, truth.angle), kAngleTolerance)
        << "figure " << truth.figure << " turned " << seen->angle / kDeg << "°";
  }
  EXPECT_EQ(cards.size(), kNineCards.size());
}

INSTANTIATE_TEST_SUITE_P(
    Desks, StillCards,
    ::testing::Values(StillCase{"StraightDownSharp", cameraOf(640, 480, 0, 0), lookOf(0, 0, 0)},
                      StillCase{"TiltedTwentyDegreesBlurred", cameraOf(640, 480, 20, 0), lookOf(1.0, 3, 0.2)},
                      StillCase{"TiltedThirtyDegreesTurnedMat", cameraOf(640, 480, 30, 8, 0.75), lookOf(0.8, 2, 0)},
                      StillCase{"BlurOneAndAHalfWithNoise", cameraOf(640, 480, 10, -5), lookOf(1.5, 4, 0)},
                      StillCase{"DarkFarSide", cameraOf(640, 480, 15, 3), lookOf(1.0, 3, 0.45)},
                      StillCase{"WideFrameThirtyDegrees", cameraOf(1280, 720, 30, 0, 0.7), lookOf(1.5, 3, 0.3)}),
    [](const auto& named) { return std::string(named.param.name); });

// The cards a bare libapriltag detector, as it comes, reads on the whole picture at full resolution.
int cardsReadByBareDetector(const GreyImage& picture) {
  apriltag_family_t* family = tag36h11_create();
  apriltag_detector_t* detector = apriltag_detector_create();
  apriltag_detector_add_family(detector, family);
  detector->quad_decimate = 1;
  detector->nthreads = 1;
  image_u8_t view{picture.width, picture.height, picture.stride, const_cast<std::uint8_t*>(picture.pixels.data())};
  zarray_t* detections = apriltag_detector_detect(detector, &view);
  std::set<int> cards;
  for (int k = 0; k < zarray_size(detections); ++k) {
    apriltag_detection_t* d = nullptr;
    zarray_get(detections, k, &d);
    if (layout::isFigure(d->id)) cards.insert(d->id);
  }
  apriltag_detections_destroy(detections);
  apriltag_detector_destroy(detector);
  tag36h11_destroy(family);
  return static_cast<int>(cards.size());
}

// A camera far from the desk, or a blurred one: where a bare detector still reads
// every card, the tracker finds the mat while it hunts the picture part by part and
// then sends all nine.
class FarMat : public ::testing::TestWithParam<StillCase> {};

TEST_P(FarMat, AllNineCardsAreSentWhereABareDetectorReadsThemAll) {
  const StillCase& c = GetParam();
  TagFamily family;
  SyntheticDesk desk(family);
  const GreyImage picture = desk.picture(kNineCards, c.camera, c.look);
  ASSERT_EQ(cardsReadByBareDetector(picture), 9) << "not a desk a bare detector reads whole";
  CardTracker tracker;
  // One round of the hunt, then the mat's own search and a round of its bands.
  const auto rounds = TagSearch::huntParts(c.camera.width, c.camera.height).size() + TagSearch::kBands + 2;
  for (std::size_t i = 0; i < rounds; ++i) tracker.process(picture.view(), static_cast<double>(i) / 60);
  ASSERT_TRUE(tracker.mat().known());
  const auto& cards = tracker.cards();
  EXPECT_EQ(cards.size(), kNineCards.size());
  for (const DeskCard& truth : kNineCards) {
    const CardPose* seen = findCard(cards, truth.figure);
    ASSERT_NE(seen, nullptr) << "figure " << truth.figure << " not sent";
    EXPECT_LT(positionError(*seen, truth), 2 * kPositionTolerance) << "figure " << truth.figure;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Desks, FarMat,
    ::testing::Values(StillCase{"FarWideFrame", cameraOf(1280, 720, 20, 0, 0.14), lookOf(0.8, 3, 0.2)},
                      StillCase{"FarSmallFrame", cameraOf(640, 480, 15, 5, 0.3), lookOf(0.8, 3, 0.2)},
                      StillCase{"BlurredWideFrame", cameraOf(1280, 720, 20, 0, 0.25), lookOf(1.5, 3, 0.2)}),
    [](const auto& named) { return std::string(named.param.name); });

// Sequences: what the hold and the kept mat are for.
const DeskCamera kCamera = cameraOf(480, 360, 15, 0);

std::vector<DeskFrame> frames(std::size_t count, const std::vector<DeskCard>& cards, const DeskLook& look = {}) {
  return std::vector<DeskFrame>(count, DeskFrame{cards, look, true});
}

// A hand over the picture point where a table point lies.
Hand handOver(Point table, double size) {
  const Point picture = SyntheticDesk::sheetToPicture(kCamera).apply(layout::tableToSheet(table));
  return Hand{picture, size, -0.6};
}

TEST(CardSequence, NoMatSeenNoFigures) {
  const auto reported = track({DeskFrame{kNineCards, {}, false}, DeskFrame{kNineCards, {}, false}}, kCamera);
  ASSERT_EQ(reported.size(), 2U);
  for (const auto& cards : reported) EXPECT_TRUE(cards.empty());
}

TEST(CardSequence, ACoveredCornerKeepsTheMat) {
  const std::vector<DeskCard> one{{5, {0.5, 0.5}, 0}};
  auto sequence = frames(3, one);
  DeskLook covered;
  covered.hands.push_back(handOver({0.0, 0.0}, 40));
  for (int i = 0; i < 4; ++i) sequence.push_back(DeskFrame{one, covered, true});
  const auto reported = track(sequence, kCamera);
  ASSERT_EQ(reported.size(), sequence.size());
  for (std::size_t i = 3; i < reported.size(); ++i) {
    const CardPose* card = findCard(reported[i], 5);
    ASSERT_NE(card, nullptr) << "frame " << i;
    EXPECT_LT(positionError(*card, one[0]), kPositionTolerance) << "frame " << i;
  }
}

TEST(CardSequence, ACardCoveredBrieflyStays) {
  const std::vector<DeskCard> cards{{3, {0.3, 0.5}, 0}, {7, {0.7, 0.5}, 0}};
  auto sequence = frames(4, cards);
  DeskLook hand;
  hand.hands.push_back(handOver({0.3, 0.5}, 45));
  // Three frames at 30 a second: 100 ms under the hand, less than the hold.
  for (int i = 0; i < 3; ++i) sequence.push_back(DeskFrame{cards, hand, true});
  for (int i = 0; i < 2; ++i) sequence.push_back(DeskFrame{cards, {}, true});
  const auto reported = track(sequence, kCamera, 30);
  ASSERT_EQ(reported.size(), sequence.size());
  for (std::size_t i = 1; i < reported.size(); ++i) {
    EXPECT_NE(findCard(reported[i], 3), nullptr) << "figure 3 lifted at frame " << i;
    EXPECT_NE(findCard(reported[i], 7), nullptr) << "figure 7 lifted at frame " << i;
  }
  EXPECT_FALSE(findCard(reported[5], 3)->seen);
}

TEST(CardSequence, ACardTakenAwayLeavesAfterTheHold) {
  const std::vector<DeskCard> both{{2, {0.3, 0.5}, 0}, {8, {0.7, 0.5}, 0}};
  const std::vector<DeskCard> without{{8, {0.7, 0.5}, 0}};
  auto sequence = frames(3, both);
  // Long enough to see it held, then gone.
  for (int i = 0; i < 16; ++i) sequence.push_back(DeskFrame{without, {}, true});
  const int fps = 30;
  const auto reported = track(sequence, kCamera, fps);
  ASSERT_EQ(reported.size(), sequence.size());
  const double lastSeen = 2.0 / fps;
  for (std::size_t i = 3; i < reported.size(); ++i) {
    const double t = static_cast<double>(i) / fps;
    const bool held = t - lastSeen <= CardTracker::kHoldSeconds;
    EXPECT_EQ(findCard(reported[i], 2) != nullptr, held) << "frame " << i << " at " << t << " s";
    EXPECT_NE(findCard(reported[i], 8), nullptr);
  }
}

// A hand resting over a card for a while, then taken away: the card never leaves
// the table and comes back as the same placement (one TUIO session throughout), so
// the game's ring goes on filling.
struct HandCase {
  const char* name;
  int handFrames;  // at 30 frames a second
};

class HandOverCard : public ::testing::TestWithParam<HandCase> {};

TEST_P(HandOverCard, TheCardStaysTheSameFigure) {
  const std::vector<DeskCard> cards{{3, {0.3, 0.5}, 0}, {7, {0.7, 0.5}, 0}};
  auto sequence = frames(4, cards);
  DeskLook hand;
  hand.hands.push_back(handOver({0.3, 0.5}, 45));
  for (int i = 0; i < GetParam().handFrames; ++i) sequence.push_back(DeskFrame{cards, hand, true});
  for (int i = 0; i < 3; ++i) sequence.push_back(DeskFrame{cards, {}, true});
  const auto reported = track(sequence, kCamera, 30);
  ASSERT_EQ(reported.size(), sequence.size());
  CardSender sender("127.0.0.1", [] { return 0; });
  std::int64_t session = 0;
  for (std::size_t i = 1; i < reported.size(); ++i) {
    ASSERT_NE(findCard(reported[i], 3), nullptr) << "figure 3 lifted at frame " << i;
    sender.send(reported[i]);
    const auto marker = sender.tracker().marker(3);
    ASSERT_TRUE(marker.has_value()) << "frame " << i;
    if (session == 0) session = marker->session;
    EXPECT_EQ(marker->session, session) << "figure 3 put down again at frame " << i;
  }
  // It was really hidden, and is seen again once the hand has gone.
  EXPECT_FALSE(findCard(reported[4 + static_cast<std::size_t>(GetParam().handFrames) - 1], 3)->seen);
  EXPECT_TRUE(findCard(reported.back(), 3)->seen);
}

INSTANTIATE_TEST_SUITE_P(Hands, HandOverCard,
                         ::testing::Values(HandCase{"Brief100Ms", 3}, HandCase{"Resting200Ms", 6},
                                           HandCase{"Resting330Ms", 10}),
                         [](const auto& named) { return std::string(named.param.name); });

TEST(CardSequence, ACardCarriedOffLeavesSooner) {
  // Slid across the mat and picked up on the move: lost while moving.
  std::vector<DeskFrame> sequence = frames(3, {{4, {0.5, 0.5}, 0}});
  for (const double x : {0.56, 0.62, 0.68, 0.74}) sequence.push_back(DeskFrame{{{4, {x, 0.5}, 0}}, {}, true});
  for (int i = 0; i < 12; ++i) sequence.push_back(DeskFrame{{}, {}, true});
  const int fps = 30;
  const auto reported = track(sequence, kCamera, fps);
  ASSERT_EQ(reported.size(), sequence.size());
  const double lastSeen = 6.0 / fps;
  for (std::size_t i = 7; i < reported.size(); ++i) {
    const double t = static_cast<double>(i) / fps;
    EXPECT_EQ(findCard(reported[i], 4) != nullptr, t - lastSeen <= CardTracker::kMovingHoldSeconds)
        << "frame " << i << " at " << t << " s";
  }
}

TEST(CardSequence, ACardSlidFastIsFollowedWithoutBeingLifted) {
  std::vector<DeskFrame> sequence = frames(3, {{1, {0.25, 0.5}, 0}});
  // Jumps of more than its own size from one frame to the next, then still.
  for (const double x : {0.4, 0.55, 0.7}) sequence.push_back(DeskFrame{{{1, {x, 0.5}, 0}}, {}, true});
  for (int i = 0; i < 4; ++i) sequence.push_back(DeskFrame{{{1, {0.7, 0.5}, 0}}, {}, true});
  const auto reported = track(sequence, kCamera, 30);
  ASSERT_EQ(reported.size(), sequence.size());
  for (std::size_t i = 0; i < reported.size(); ++i) ASSERT_NE(findCard(reported[i], 1), nullptr) << "frame " << i;
  const CardPose* last = findCard(reported.back(), 1);
  EXPECT_TRUE(last->seen);
  EXPECT_NEAR(last->x, 0.7, 0.01);
}

// After the mat is found only one band of the picture is searched a frame, in turn:
// a card put down anywhere, at any angle, is found within one round of the bands.
class NewCard : public ::testing::TestWithParam<double> {};

TEST_P(NewCard, IsFoundWithinOneRoundOfTheBands) {
  std::vector<DeskFrame> sequence = frames(2, {});
  const DeskCard card{8, {0.45, GetParam()}, 45 * kDeg};
  for (int i = 0; i <= TagSearch::kBands; ++i) sequence.push_back(DeskFrame{{card}, {}, true});
  const auto reported = track(sequence, kCamera);
  ASSERT_EQ(reported.size(), sequence.size());
  const CardPose* found = findCard(reported.back(), 8);
  ASSERT_NE(found, nullptr);
  EXPECT_LT(positionError(*found, card), kPositionTolerance);
}

INSTANTIATE_TEST_SUITE_P(Heights, NewCard, ::testing::Values(0.15, 0.3, 0.42, 0.55, 0.7, 0.85));

TEST(CardSequence, AStillCardHardlyTrembles) {
  const std::vector<DeskCard> one{{6, {0.4, 0.6}, 0.3}};
  std::vector<DeskFrame> sequence;
  for (std::uint32_t i = 0; i < 20; ++i) sequence.push_back(DeskFrame{one, lookOf(1.0, 4, 0.2, i + 1), true});
  const auto reported = track(sequence, kCamera);
  double lowX = 1;
  double highX = 0;
  double lowY = 1;
  double highY = 0;
  for (std::size_t i = 10; i < reported.size(); ++i) {
    const CardPose* c = findCard(reported[i], 6);
    ASSERT_NE(c, nullptr);
    lowX = std::min(lowX, c->x);
    highX = std::max(highX, c->x);
    lowY = std::min(lowY, c->y);
    highY = std::max(highY, c->y);
  }
  // Under 0.1% of the mat's width, peak to peak.
  EXPECT_LT(highX - lowX, 0.001);
  EXPECT_LT((highY - lowY) * layout::kTableHeight / layout::kTableWidth, 0.001);
}

}  // namespace
}  // namespace mesarion::camera
