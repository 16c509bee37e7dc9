// The entities' motion: computed and given updates, states, rotation wrap, the
// bounded path, and the point geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "tuio/TuioCursor.h"
#include "tuio/TuioObject.h"
#include "tuio/TuioPoint.h"

namespace mesarion::tuio {
namespace {

// Drives cursors, objects and points through construction, update, stop and remove with
// hand-picked times and positions, so that the resulting speeds can be worked out on paper.
// Computed updates derive motion from the previous point and the elapsed time, while given updates
// store the speeds and accelerations passed in. Both then choose a state from the acceleration.
// The later tests cover the bounded path, the shorter-turn rule, the `fresh` constructors and the
// angle, distance and pixel arithmetic of a point. Exact comparisons are used where a value is
// stored unchanged, and tolerances where it is computed.
constexpr float kTolerance = 1e-4F;

// The one-argument constructor takes whole milliseconds, while the two-argument one used further
// down takes seconds and microseconds, so TuioTime(1, 400) is 1000.4 ms.
TuioTime at(std::int64_t milliseconds) { return TuioTime(milliseconds); }

TEST(TuioContainerMotion, NewEntityIsAddedAtRestWithAOnePointPath) {
  const TuioCursor cursor(at(1000), 7, 0, 0.2F, 0.2F);
  EXPECT_EQ(cursor.getTuioState(), TuioContainer::TUIO_ADDED);
  EXPECT_EQ(cursor.getXSpeed(), 0);
  EXPECT_EQ(cursor.getYSpeed(), 0);
  EXPECT_EQ(cursor.getMotionSpeed(), 0);
  EXPECT_EQ(cursor.getMotionAccel(), 0);
  ASSERT_EQ(cursor.getPath().size(), 1U);
  EXPECT_EQ(cursor.getPath().front().getX(), 0.2F);
  EXPECT_EQ(cursor.getPath().front().getTuioTime(), at(1000));
  EXPECT_EQ(cursor.getStartTime(), cursor.getTuioTime());
  EXPECT_EQ(cursor.getSessionID(), 7);
}

// A cursor moved from (0.2, 0.2) to (0.5, 0.6) in half a second, then held still.
class TuioComputedMotion : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so the cursor starts at rest at 1000 ms every
  // time and no test sees another's motion.
  TuioCursor cursor{at(1000), 1, 0, 0.2F, 0.2F};
};

TEST_F(TuioComputedMotion, UpdateDerivesSpeedsFromThePath) {
  cursor.update(at(1500), 0.5F, 0.6F);
  // Over 0.5 s the cursor moves 0.3 in x and 0.4 in y, giving 0.6 and 0.8 per second. The distance
  // is 0.5, so the speed is 1.0, and rising from 0 to 1.0 in 0.5 s is an acceleration of 2.0.
  EXPECT_NEAR(cursor.getXSpeed(), 0.6F, kTolerance);
  EXPECT_NEAR(cursor.getYSpeed(), 0.8F, kTolerance);
  EXPECT_NEAR(cursor.getMotionSpeed(), 1.0F, kTolerance);
  EXPECT_NEAR(cursor.getMotionAccel(), 2.0F, kTolerance);
  EXPECT_EQ(cursor.getTuioState(), TuioContainer::TUIO_ACCELERATING);
  EXPECT_TRUE(cursor.isMoving());
  EXPECT_EQ(cursor.getPath().size(), 2U);
  EXPECT_EQ(cursor.getTuioTime(), at(1500));
  EXPECT_EQ(cursor.getStartTime(), at(1000));
}

TEST_F(TuioComputedMotion, StopDeceleratesThenStops) {
  cursor.update(at(1500), 0.5F, 0.6F);
  // The speed falls from 1.0 to 0 within 0.5 s, which gives -2.0, so the first stop reads as
  // decelerating. Only the second, going from 0 to 0, has zero acceleration and reads as stopped.
  cursor.stop(at(2000));
  EXPECT_EQ(cursor.getMotionSpeed(), 0);
  EXPECT_NEAR(cursor.getMotionAccel(), -2.0F, kTolerance);
  EXPECT_EQ(cursor.getTuioState(), TuioContainer::TUIO_DECELERATING);
  cursor.stop(at(2500));
  EXPECT_EQ(cursor.getMotionAccel(), 0);
  EXPECT_EQ(cursor.getTuioState(), TuioContainer::TUIO_STOPPED);
  EXPECT_FALSE(cursor.isMoving());
}

TEST_F(TuioComputedMotion, UpdatesWithinOneMillisecondFollowIEEEDivision) {
  // 1000 ms and 1000.4 ms: the sub-millisecond part is dropped, dt = 0.
  cursor.update(TuioTime(1, 400), 0.3F, 0.2F);
  // The x step of 0.1 over zero time is infinite. The motion speed is infinite too, even though
  // the y speed is not a number, and so is the acceleration that follows from it.
  EXPECT_TRUE(std::isinf(cursor.getXSpeed()));
  EXPECT_TRUE(std::isnan(cursor.getYSpeed()));  // 0 / 0
  EXPECT_TRUE(std::isinf(cursor.getMotionSpeed()));
  EXPECT_TRUE(std::isinf(cursor.getMotionAccel()));
  EXPECT_EQ(cursor.getTuioState(), TuioContainer::TUIO_ACCELERATING);

  // Without movement the distance is zero as well, so the speed becomes 0 / 0 and the NaN carries
  // on into the acceleration.
  TuioCursor still(at(1000), 2, 1, 0.2F, 0.2F);
  still.update(TuioTime(1, 900), 0.2F, 0.2F);
  EXPECT_TRUE(std::isnan(still.getMotionSpeed()));
  // An acceleration that is not a number reads as stopped.
  EXPECT_TRUE(std::isnan(still.getMotionAccel()));
  // NaN compares false both as greater and as less than zero, so it counts as neither accelerating
  // nor decelerating.
  EXPECT_EQ(still.getTuioState(), TuioContainer::TUIO_STOPPED);
}

TEST(TuioContainerMotion, GivenMotionIsStoredAndSpeedIsItsLength) {
  TuioCursor cursor(at(0), 1, 0, 0.1F, 0.1F);
  // The positions alone would give an x speed of 1.0 (0.1 in 0.1 s), but the given 3.0 is kept.
  // The motion speed is the length of (3, 4), which is 5, and the given acceleration of -1 decides
  // the state.
  cursor.update(at(100), 0.2F, 0.3F, 3.0F, 4.0F, -1.0F);
  EXPECT_EQ(cursor.getXSpeed(), 3.0F);
  EXPECT_EQ(cursor.getMotionSpeed(), 5.0F);
  EXPECT_EQ(cursor.getTuioState(), TuioContainer::TUIO_DECELERATING);
  // The untimed form leaves the time, and its path point carries the previous one.
  cursor.update(0.4F, 0.4F, 0.0F, 0.0F, 0.0F);
  EXPECT_EQ(cursor.getTuioTime(), at(100));
  EXPECT_EQ(cursor.getPath().back().getTuioTime(), at(100));
  EXPECT_EQ(cursor.getPath().back().getX(), 0.4F);
  EXPECT_EQ(cursor.getTuioState(), TuioContainer::TUIO_STOPPED);
}

TEST(TuioContainerMotion, UpdateFromAnotherRecomputesTheSpeed) {
  TuioCursor source(at(0), 1, 0, 0.5F, 0.5F);
  source.update(at(10), 0.6F, 0.5F, 6.0F, 8.0F, 2.0F);
  TuioCursor target(at(0), 2, 1, 0.0F, 0.0F);
  // Position, speeds and acceleration come over from the source, and the speed of 10 is the length
  // of (6, 8). The target keeps its own session id and its own time, so its time stays 0 although
  // the source is at 10 ms.
  target.update(source);
  EXPECT_EQ(target.getX(), 0.6F);
  EXPECT_EQ(target.getMotionSpeed(), 10.0F);
  EXPECT_EQ(target.getMotionAccel(), 2.0F);
  EXPECT_EQ(target.getTuioTime(), at(0));
  EXPECT_EQ(target.getSessionID(), 2);
}

TEST(TuioContainerMotion, RemoveMarksOnlyAndALaterUpdateSetsTheStateAgain) {
  TuioCursor cursor(at(0), 1, 0, 0.5F, 0.5F);
  // Removal sets the state and the time but adds no path point, so the path still holds only the
  // starting position.
  cursor.remove(at(40));
  EXPECT_EQ(cursor.getTuioState(), TuioContainer::TUIO_REMOVED);
  EXPECT_EQ(cursor.getTuioTime(), at(40));
  EXPECT_EQ(cursor.getPath().size(), 1U);
  cursor.update(at(80), 0.6F, 0.5F);
  // Removed is not a final state: moving on from rest gives a positive acceleration, and the state
  // chosen from it replaces the mark.
  EXPECT_EQ(cursor.getTuioState(), TuioContainer::TUIO_ACCELERATING);
}

TEST(TuioContainerPath, KeepsOnlyTheLatestPoints) {
  TuioCursor cursor(at(0), 1, 0, 0.0F, 0.0F);
  constexpr int kUpdates = 300;
  // With the starting point this makes 301 points, more than the path may hold. Each x is i /
  // 1000, so a point's x tells which update it came from.
  for (int i = 1; i <= kUpdates; ++i) {
    cursor.update(at(i * 16), static_cast<float>(i) / 1000.0F, 0.5F);
  }
  const auto& path = cursor.getPath();
  ASSERT_EQ(path.size(), TuioContainer::kMaxPathLength);
  EXPECT_EQ(path.back().getX(), static_cast<float>(kUpdates) / 1000.0F);
  EXPECT_EQ(path.back().getTuioTime(), at(kUpdates * 16));
  // The kept points are the last ones up to update 300, so with a limit of L the oldest is update
  // 300 - L + 1. The + 1 is there because both ends count.
  const int oldestKept = kUpdates - static_cast<int>(TuioContainer::kMaxPathLength) + 1;
  EXPECT_EQ(path.front().getX(), static_cast<float>(oldestKept) / 1000.0F);
  // The motion still comes from the last point.
  EXPECT_NEAR(cursor.getXSpeed(), 0.001F / 0.016F, kTolerance);
}

TEST(TuioContainerPath, ACopyOfAFullPathKeepsItsOrderAndGoesItsOwnWay) {
  TuioCursor cursor(at(0), 1, 0, 0.0F, 0.0F);
  // The path must be full and have dropped points before it is copied, since only then could a
  // copy mix up the order.
  for (int i = 1; i <= 200; ++i) {
    cursor.update(at(i * 16), static_cast<float>(i) / 1000.0F, 0.5F);
  }
  TuioCursor copy = cursor;
  ASSERT_EQ(copy.getPath().size(), TuioContainer::kMaxPathLength);
  for (std::size_t i = 0; i < copy.getPath().size(); ++i) {
    EXPECT_EQ(copy.getPath()[i].getX(), cursor.getPath()[i].getX()) << "point " << i;
  }
  // One more point on a full path pushes out the copy's oldest, so its front must equal the second
  // point of the original. The original still ends at update 200, x = 0.2.
  copy.update(at(201 * 16), 0.9F, 0.5F);
  EXPECT_EQ(copy.getPath().back().getX(), 0.9F);
  EXPECT_EQ(cursor.getPath().back().getX(), 0.2F);
  EXPECT_EQ(copy.getPath().front().getX(), cursor.getPath()[1].getX());
}

// The angles are in radians, while the expected speed is in full turns per second. The name
// becomes part of the test's name, so it must be unique and free of spaces.
struct RotationCase {
  std::string name;
  float from;
  float to;
  float expectedTurnsPerSecond;
};

class TuioObjectRotation : public ::testing::TestWithParam<RotationCase> {};

// Turned in place over 0.1 s.
TEST_P(TuioObjectRotation, TakesTheShorterTurnOnlyBeyondThreeQuarters) {
  TuioObject object(at(0), 1, 4, 0.5F, 0.5F, GetParam().from);
  object.update(at(100), 0.5F, 0.5F, GetParam().to);
  EXPECT_EQ(object.getAngle(), GetParam().to);
  EXPECT_NEAR(object.getRotationSpeed(), GetParam().expectedTurnsPerSecond, 1e-3F);
  // The object had no rotation speed before, so the acceleration is the new speed divided by the
  // same 0.1 s: 0.4507 turns per second gives 4.507.
  EXPECT_NEAR(object.getRotationAccel(), GetParam().expectedTurnsPerSecond / 0.1F, 1e-2F);
  // Unmoved with no previous speed: stopped, although it turns.
  EXPECT_EQ(object.getTuioState(), TuioContainer::TUIO_STOPPED);
  EXPECT_FALSE(object.isMoving());
}

// From 6.1 to 0.1 the difference is -6.0, beyond three quarters of a turn (about 4.712), so a full
// turn is added: 0.2832 rad is 0.04507 turns, or 0.4507 per second. From 0 to 3.5 is more than
// half a turn but below that limit, so it stands as 0.557 turns, or 5.5704 per second, and is not
// read as a shorter turn backwards.
INSTANTIATE_TEST_SUITE_P(Cases, TuioObjectRotation,
                         ::testing::Values(RotationCase{"WrapsForwardPastZero", 6.1F, 0.1F, 0.4507F},
                                           RotationCase{"WrapsBackwardPastZero", 0.1F, 6.1F, -0.4507F},
                                           RotationCase{"MoreThanHalfButNotThreeQuartersStands", 0.0F, 3.5F, 5.5704F},
                                           RotationCase{"SmallTurnStands", 1.0F, 1.2F, 0.3183F}),
                         [](const ::testing::TestParamInfo<RotationCase>& param) { return param.param.name; });

TEST(TuioObjectRotation, MovingAndTurningIsRotating) {
  TuioObject object(at(0), 1, 4, 0.5F, 0.5F, 0.0F);
  // The move of 0.1 in 0.1 s gives a positive motion acceleration, so the object is not stopped,
  // and the turn then replaces accelerating with rotating.
  object.update(at(100), 0.6F, 0.5F, 0.5F);
  EXPECT_EQ(object.getTuioState(), TuioObject::TUIO_ROTATING);
  EXPECT_TRUE(object.isMoving());
}

TEST(TuioObjectRotation, StopKeepsPositionAndAngle) {
  TuioObject object(at(0), 1, 4, 0.5F, 0.5F, 2.0F);
  object.update(at(100), 0.6F, 0.5F, 2.5F);
  // The object was still turning at 0.5 rad in 0.1 s. Stopping takes the last position and angle
  // as the current ones, so the rotation speed drops to zero without changing where the object
  // lies.
  object.stop(at(200));
  EXPECT_EQ(object.getX(), 0.6F);
  EXPECT_EQ(object.getAngle(), 2.5F);
  EXPECT_EQ(object.getRotationSpeed(), 0);
}

// The state is a plain integer because the cases mix constants of TuioContainer with the rotating
// state that TuioObject adds.
struct GivenRotationCase {
  std::string name;
  float motionAccel;
  float rotationAccel;
  std::int32_t expectedState;
  bool moving;
};

class TuioObjectGivenUpdate : public ::testing::TestWithParam<GivenRotationCase> {};

TEST_P(TuioObjectGivenUpdate, RotatingOnlyWhenNotStopped) {
  const GivenRotationCase& c = GetParam();
  TuioObject object(at(0), 1, 4, 0.5F, 0.5F, 0.0F);
  // The rotation speed stays 0.2 in each case, even in the one that expects plain accelerating.
  // What decides on rotating is therefore the rotation acceleration, and that only when the motion
  // acceleration has not already given stopped.
  object.update(at(10), 0.5F, 0.5F, 1.0F, 0.1F, 0.0F, 0.2F, c.motionAccel, c.rotationAccel);
  EXPECT_EQ(object.getTuioState(), c.expectedState);
  EXPECT_EQ(object.isMoving(), c.moving);
  TuioObject untimed(at(0), 2, 4, 0.5F, 0.5F, 0.0F);
  untimed.update(0.5F, 0.5F, 1.0F, 0.1F, 0.0F, 0.2F, c.motionAccel, c.rotationAccel);
  EXPECT_EQ(untimed.getTuioState(), c.expectedState);
}

// A NaN rotation acceleration is unequal to zero, so it counts as turning. This is the opposite of
// a NaN motion acceleration, which reads as stopped.
INSTANTIATE_TEST_SUITE_P(
    Cases, TuioObjectGivenUpdate,
    ::testing::Values(GivenRotationCase{"AcceleratingAndTurning", 1.0F, 0.5F, TuioObject::TUIO_ROTATING, true},
                      GivenRotationCase{"DeceleratingAndTurning", -1.0F, 0.5F, TuioObject::TUIO_ROTATING, true},
                      GivenRotationCase{"StoppedAndTurning", 0.0F, 0.5F, TuioContainer::TUIO_STOPPED, false},
                      GivenRotationCase{"NotANumberTurnCounts", 1.0F, std::numeric_limits<float>::quiet_NaN(),
                                        TuioObject::TUIO_ROTATING, true},
                      GivenRotationCase{"AcceleratingOnly", 1.0F, 0.0F, TuioContainer::TUIO_ACCELERATING, true}),
    [](const ::testing::TestParamInfo<GivenRotationCase>& param) { return param.param.name; });

TEST(TuioObjectFresh, KeepsIdentityAndAngleButStartsAtRest) {
  TuioObject moved(at(0), 9, 3, 0.2F, 0.3F, 1.0F);
  moved.update(at(100), 0.4F, 0.3F, 1.5F);
  // The `fresh` tag selects the constructor that starts over from the current position and angle,
  // so the path of two points shrinks to one and the speeds return to zero.
  const TuioObject restarted(fresh, moved);
  EXPECT_EQ(restarted.getSessionID(), 9);
  EXPECT_EQ(restarted.getSymbolID(), 3);
  EXPECT_EQ(restarted.getAngle(), 1.5F);
  EXPECT_EQ(restarted.getX(), 0.4F);
  EXPECT_EQ(restarted.getXSpeed(), 0);
  EXPECT_EQ(restarted.getRotationSpeed(), 0);
  EXPECT_EQ(restarted.getPath().size(), 1U);
  EXPECT_EQ(restarted.getTuioState(), TuioContainer::TUIO_ADDED);
  // A plain copy is a copy.
  const TuioObject copy = moved;
  EXPECT_EQ(copy.getPath().size(), 2U);
  EXPECT_EQ(copy.getRotationSpeed(), moved.getRotationSpeed());
}

TEST(TuioObjectFresh, PositionIsStampedWithTheSessionTimeNow) {
  TuioTime::initSession();
  // A time an hour before the session start cannot be mistaken for the current one. Had
  // getPosition passed on the object's own time, the lower bound below would fail.
  const TuioObject old(TuioTime(-3600, 0), 1, 1, 0.5F, 0.5F, 0.0F);
  const TuioTime before = TuioTime::getSessionTime();
  const TuioPoint position = old.getPosition();
  const TuioTime after = TuioTime::getSessionTime();
  EXPECT_EQ(position.getX(), 0.5F);
  EXPECT_GE(position.getTuioTime().getTotalMilliseconds(), before.getTotalMilliseconds());
  EXPECT_LE(position.getTuioTime().getTotalMilliseconds(), after.getTotalMilliseconds());
}

struct AngleCase {
  std::string name;
  float x;
  float y;
  float radians;
  float degrees;
};

class TuioPointAngle : public ::testing::TestWithParam<AngleCase> {};

// Seen from (0.5, 0.5), the angle is 0 towards smaller x, a quarter turn towards larger y and half
// a turn towards larger x. Towards smaller y it is 4.712 and not -1.571, so the result runs on
// past half a turn instead of turning negative.
TEST_P(TuioPointAngle, MeasuredFromSmallerXTowardsLargerY) {
  const TuioPoint centre(at(0), 0.5F, 0.5F);
  EXPECT_NEAR(centre.getAngle(GetParam().x, GetParam().y), GetParam().radians, 1e-6F);
  EXPECT_NEAR(centre.getAngleDegrees(GetParam().x, GetParam().y), GetParam().degrees, 1e-3F);
  const TuioPoint target(at(0), GetParam().x, GetParam().y);
  EXPECT_EQ(centre.getAngle(target), centre.getAngle(GetParam().x, GetParam().y));
}

INSTANTIATE_TEST_SUITE_P(Cases, TuioPointAngle,
                         ::testing::Values(AngleCase{"LargerX", 0.7F, 0.5F, 3.1415927F, 180.0F},
                                           AngleCase{"SmallerX", 0.3F, 0.5F, 0.0F, 0.0F},
                                           AngleCase{"LargerY", 0.5F, 0.7F, 1.5707964F, 90.0F},
                                           AngleCase{"SmallerY", 0.5F, 0.3F, 4.712389F, 270.0F}),
                         [](const ::testing::TestParamInfo<AngleCase>& param) { return param.param.name; });

TEST(TuioPointGeometry, AngleTowardsItselfIsNotANumber) {
  const TuioPoint point(at(0), 0.5F, 0.5F);
  EXPECT_TRUE(std::isnan(point.getAngle(0.5F, 0.5F)));
  // The offsets are 0.3 and 0.4, so the distance is 0.5.
  EXPECT_NEAR(point.getDistance(0.8F, 0.9F), 0.5F, 1e-6F);
}

struct ScreenCase {
  float position;
  std::int32_t size;
  std::int32_t pixel;
};

class TuioPointScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(TuioPointScreen, RoundsHalvesToEven) {
  const TuioPoint point(at(0), GetParam().position, GetParam().position);
  EXPECT_EQ(point.getScreenX(GetParam().size), GetParam().pixel);
  EXPECT_EQ(point.getScreenY(GetParam().size), GetParam().pixel);
}

// 0.5 * 5 = 2.5 goes to 2 and 0.5 * 7 = 3.5 goes to 4, the even neighbours, and -1.5 goes to -2.
// Position 1.0 gives 1920 on a width of 1920, one past the last pixel column, so the result is not
// clamped to the screen.
INSTANTIATE_TEST_SUITE_P(Cases, TuioPointScreen,
                         ::testing::Values(ScreenCase{0.5F, 5, 2}, ScreenCase{0.5F, 7, 4}, ScreenCase{0.25F, 640, 160},
                                           ScreenCase{-0.5F, 3, -2}, ScreenCase{1.0F, 1920, 1920}));

TEST(TuioPointGeometry, ScreenCoordinateThatIsNoIntegerIsAnError) {
  // Positions come from the network: a NaN or a huge one must not reach the cast.
  EXPECT_THROW(TuioPoint(at(0), std::numeric_limits<float>::quiet_NaN(), 0.0F).getScreenX(640), std::out_of_range);
  // Converting a float that does not fit the integer type is undefined behaviour in C++, so the
  // range has to be checked first. Here y is the bad value, which shows that getScreenY makes the
  // check as well.
  EXPECT_THROW(TuioPoint(at(0), 0.0F, 1e30F).getScreenY(480), std::out_of_range);
}

TEST(TuioPointGeometry, FreshPointCopiesThePositionAndTakesTheTimeNow) {
  TuioTime::initSession();
  // The old time is negative, so a copy whose seconds are at least zero must have taken the
  // current session time.
  const TuioPoint old(TuioTime(-100, 0), 0.1F, 0.9F);
  const TuioPoint copy(fresh, old);
  EXPECT_EQ(copy.getY(), 0.9F);
  EXPECT_GE(copy.getTuioTime().getSeconds(), 0);
  EXPECT_EQ(copy.getStartTime(), copy.getTuioTime());
}

}  // namespace
}  // namespace mesarion::tuio
