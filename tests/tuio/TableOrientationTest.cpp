// The whole table's orientation: where each rotation and mirror puts a marker seen
// near the top-left corner, and which way it then points.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "tuio/TableOrientation.h"

namespace mesarion::tuio {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTolerance = 1e-5F;

struct OrientationCase {
  const char* name;
  TableOrientation orientation;
  // The camera sees a marker at (0.2, 0.1) pointing right (angle 0), moving right.
  TablePoint seenAt{0.2F, 0.1F};
  TablePoint expectedAt;
  float expectedAngle;  // radians, clockwise on a y-down screen
  TablePoint expectedVelocity;
};

class TableOrientationTable : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(TableOrientationTable, MarkerLandsWhereTheTableHasIt) {
  const OrientationCase& c = GetParam();
  SCOPED_TRACE(c.orientation.describe());
  const TablePoint at = c.orientation.point(c.seenAt);
  EXPECT_NEAR(at.x, c.expectedAt.x, kTolerance);
  EXPECT_NEAR(at.y, c.expectedAt.y, kTolerance);
  EXPECT_NEAR(c.orientation.angle(0.0F), c.expectedAngle, kTolerance);
  const TablePoint v = c.orientation.direction({1.0F, 0.0F});
  EXPECT_NEAR(v.x, c.expectedVelocity.x, kTolerance);
  EXPECT_NEAR(v.y, c.expectedVelocity.y, kTolerance);
}

INSTANTIATE_TEST_SUITE_P(
    EachRotationAndMirror, TableOrientationTable,
    ::testing::Values(
        OrientationCase{"AsSeenStaysPut", {0, false, false}, {0.2F, 0.1F}, {0.2F, 0.1F}, 0.0F, {1, 0}},
        // A quarter turn clockwise: the top-left corner goes to the top-right.
        OrientationCase{"Rotate90GoesToTheTopRight", {90, false, false}, {0.2F, 0.1F}, {0.9F, 0.2F}, kPi / 2, {0, 1}},
        OrientationCase{"Rotate180GoesToTheBottomRight", {180, false, false}, {0.2F, 0.1F}, {0.8F, 0.9F}, kPi, {-1, 0}},
        OrientationCase{
            "Rotate270GoesToTheBottomLeft", {270, false, false}, {0.2F, 0.1F}, {0.1F, 0.8F}, 3 * kPi / 2, {0, -1}},
        OrientationCase{"MirrorXSwapsLeftAndRight", {0, true, false}, {0.2F, 0.1F}, {0.8F, 0.1F}, kPi, {-1, 0}},
        OrientationCase{"MirrorYSwapsTopAndBottom", {0, false, true}, {0.2F, 0.1F}, {0.2F, 0.9F}, 0.0F, {1, 0}},
        // Both mirrors are half a turn.
        OrientationCase{"BothMirrorsAreRotate180", {0, true, true}, {0.2F, 0.1F}, {0.8F, 0.9F}, kPi, {-1, 0}},
        // Mirrors first, then the turn.
        OrientationCase{"MirrorXThenRotate90", {90, true, false}, {0.2F, 0.1F}, {0.9F, 0.8F}, 3 * kPi / 2, {0, -1}}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(TableOrientation, AnglesStayInOneTurnAndMirrorsTurnTheSpinAround) {
  const TableOrientation turned{270, false, false};
  EXPECT_NEAR(turned.angle(kPi), kPi / 2, kTolerance);  // 3π/2 + π wraps round
  const TableOrientation mirrored{0, false, true};
  EXPECT_NEAR(mirrored.angle(kPi / 4), 7 * kPi / 4, kTolerance);
  EXPECT_EQ(mirrored.rotationSpeed(2.0F), -2.0F);
  EXPECT_EQ((TableOrientation{180, true, true}).rotationSpeed(2.0F), 2.0F);
  EXPECT_EQ((TableOrientation{90, false, false}).rotationSpeed(2.0F), 2.0F);
}

// Unturned, a marker's values are exactly what the tracker sent, bit for bit.
TEST(TableOrientation, AsSeenChangesNoBit) {
  const TableOrientation none;
  EXPECT_TRUE(none.identity());
  EXPECT_EQ(none.point({0.1F, 0.7F}).x, 0.1F);
  EXPECT_EQ(none.point({0.1F, 0.7F}).y, 0.7F);
  EXPECT_EQ(none.angle(5.5F), 5.5F);
}

TEST(TableOrientation, OnlyQuarterTurnsAreRotations) {
  EXPECT_EQ(TableOrientation::parseRotation("90"), 90);
  EXPECT_EQ(TableOrientation::parseRotation("0"), 0);
  for (const char* bad : {"45", "-90", "360", "90.0", " 90", "", "noventa"}) {
    EXPECT_FALSE(TableOrientation::parseRotation(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace mesarion::tuio
