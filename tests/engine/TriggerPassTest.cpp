#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "ProbeScripts.h"
#include "engine/TriggerPass.h"
#include "support/EngineFixture.h"

namespace mesarion::engine {
// Lets the test framework print an Arrival by name in a failure message. It is found by argument
// lookup, so it must stay in the namespace of the enum.
void PrintTo(Arrival a, std::ostream* os) {
  switch (a) {
    case Arrival::MovedIn: *os << "MovedIn"; return;
    case Arrival::PutDown: *os << "PutDown"; return;
    case Arrival::Inherited: *os << "Inherited"; return;
  }
  *os << "?";
}
}  // namespace mesarion::engine

namespace mesarion::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A target area and two figures that start far from it.
const char* kArea = R"({ "objects": [
  { "name": "Zona", "position": [500, 500], "collider": { "size": [100, 100] },
    "scripts": [ { "type": "Probe" } ] },
  { "name": "F1", "position": [100, 100], "collider": { "size": [20, 20] } },
  { "name": "F2", "position": [100, 300], "collider": { "size": [20, 20] } } ] })";

class TriggerPassTest : public ::testing::Test {
 protected:
  TriggerPassTest() : f({kArea}) {
    f.engine->loadSceneNow(0);
    journal().clear();
  }
  void moveTo(const char* name, float x, float y) { f.scene().find(name)->position = {x, y, 0}; }
  engine::SceneObject& object(const char* name) { return *f.scene().find(name); }

  EngineFixture f;
};

// Three frames inside give one enter and two stays. The fourth frame gives the exit, and the fifth
// adds nothing.
TEST_F(TriggerPassTest, EnterThenStayEachFrameThenExit) {
  moveTo("F1", 500, 500);
  f.frames(3);
  moveTo("F1", 900, 500);
  f.frames(2);
  EXPECT_THAT(journal(), ElementsAre("Zona.enter:F1", "Zona.stay:F1", "Zona.stay:F1", "Zona.exit:F1"));
}

// A script that gives its own object more components while it hears a report.
class Grower : public engine::Script {
 public:
  // Adding components here changes the object's component list while a report is still being
  // delivered to it.
  void onEnter(engine::Collider&) override {
    for (int i = 0; i < 32; ++i) sceneObject().addComponent<engine::Text>();
  }
};

// Grower is added between the scene's Probe and a second one, so a script remains to be told after
// the list has grown. Both probes must record the enter and the following stay.
TEST_F(TriggerPassTest, AReportThatAddsComponentsLeavesTheDeliveryWhole) {
  object("Zona").addComponent<Grower>();
  object("Zona").addComponent<Probe>();
  moveTo("F1", 500, 500);
  f.frames(2);
  EXPECT_THAT(journal(), ElementsAre("Zona.enter:F1", "Zona.enter:F1", "Zona.stay:F1", "Zona.stay:F1"));
}

TEST_F(TriggerPassTest, TouchingEdgesDoNotOverlap) {
  moveTo("F1", 560, 500);  // the figure's left edge lies on the zone's right edge
  f.frames(1);
  EXPECT_THAT(journal(), IsEmpty());
  moveTo("F1", 559, 500);
  // The left edge is now at 559 - 10 = 549, one unit inside the zone's edge at 550.
  f.frames(1);
  EXPECT_THAT(journal(), ElementsAre("Zona.enter:F1"));
}

TEST_F(TriggerPassTest, TwoCollidersInOneAreaAreReportedApart) {
  moveTo("F1", 480, 480);
  f.frames(1);
  moveTo("F2", 520, 520);
  f.frames(1);
  moveTo("F1", 100, 100);
  f.frames(1);
  EXPECT_THAT(journal(), ElementsAre("Zona.enter:F1", "Zona.stay:F1", "Zona.enter:F2", "Zona.exit:F1", "Zona.stay:F2"));
}

TEST_F(TriggerPassTest, ACollider_SwitchedOffOrHiddenInside_Leaves) {
  moveTo("F1", 500, 500);
  f.frames(1);
  object("F1").getComponent<engine::Collider>()->setEnabled(false);
  f.frames(1);
  object("F1").getComponent<engine::Collider>()->setEnabled(true);
  f.frames(1);
  object("F1").setShown(false);
  f.frames(1);
  EXPECT_THAT(journal(), ElementsAre("Zona.enter:F1", "Zona.exit:F1", "Zona.enter:F1", "Zona.exit:F1"));
}

TEST_F(TriggerPassTest, BothSidesHearOfTheContact) {
  auto& probe = object("F1").addComponent<Probe>();
  probe.recordStays = false;
  moveTo("F1", 500, 500);
  f.frames(1);
  EXPECT_THAT(journal(), ElementsAre("Zona.enter:F1", "F1.enter:Zona"));
}

TEST_F(TriggerPassTest, ChildCollidersFollowTheirParentsPlacement) {
  auto& box = object("F2").addChild(std::make_unique<engine::SceneObject>(f.scene(), "Hijo"));
  box.position = {400, 200, 0};  // world (500, 500) through the parent at (100, 300)
  box.addComponent<engine::Collider>().size = {10, 10};
  f.frames(1);
  EXPECT_THAT(journal(), ElementsAre("Zona.enter:Hijo"));
}

}  // namespace
}  // namespace mesarion::testing

namespace mesarion::testing {
namespace {

// Notes how each contact entering its object came about.
class ArrivalProbe : public engine::Script {
 public:
  // Collects over both passes, so a contact made in the first pass is kept when the second only
  // continues it.
  std::vector<engine::Arrival> arrivals;
  void onEnter(engine::Collider& other) override {
    const auto* self = sceneObject().getComponent<engine::Collider>();
    // The origin is asked for during the report, with the zone's collider first and the entering
    // one second. The probe's object must have a collider, since the pointer is dereferenced.
    arrivals.push_back(engine::arrivalOf(*self, other));
  }
};

// The first pass of a scene, then the second with the figure on the zone and both
// live: how each side stood in the first pass decides what the second reports.
struct ArrivalCase {
  const char* name;
  bool zoneLiveFirst;
  bool figureLiveFirst;
  bool figureOnZoneFirst;
  bool carried;
  std::vector<engine::Arrival> expected;  // over both passes
};

// TriggerPassTest already is a test class, so only the parameter interface is added; TestWithParam
// would bring in a second test base.
class Arrivals : public TriggerPassTest, public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(Arrivals, AreToldFromBothSidesLiveStamps) {
  const ArrivalCase& c = GetParam();
  engine::SceneObject& zona = object("Zona");
  engine::SceneObject& figura = object("F1");
  auto& probe = zona.addComponent<ArrivalProbe>();
  auto* box = figura.getComponent<engine::Collider>();
  zona.setShown(c.zoneLiveFirst);
  box->setEnabled(c.figureLiveFirst);
  box->setCarried(c.carried);
  figura.position = c.figureOnZoneFirst ? engine::Vec3{500, 500, 0} : engine::Vec3{100, 100, 0};
  f.frames(1);  // the scene's first pass
  zona.setShown(true);
  box->setEnabled(true);
  figura.position = {500, 500, 0};
  f.frames(1);
  EXPECT_EQ(probe.arrivals, c.expected);
}

using A = engine::Arrival;
// The cases add up to one rule. Both sides live in an earlier pass gives MovedIn, carried or not.
// Otherwise a figure that became live in the pass of the contact gives PutDown, unless it is
// carried. What remains is Inherited: a carried figure that appears, or a zone shown under a
// figure that was already live.
INSTANTIATE_TEST_SUITE_P(
    Cases, Arrivals,
    ::testing::Values(ArrivalCase{"AFigureMovedOntoTheZone", true, true, false, false, {A::MovedIn}},
                      // A carried figure that is moved in did come to the zone.
                      ArrivalCase{"ACarriedFigureMovedOntoTheZone", true, true, false, true, {A::MovedIn}},
                      ArrivalCase{"AFigurePutDownOnTheZone", true, false, true, false, {A::PutDown}},
                      ArrivalCase{"ACarriedFigureShownOnTheZone", true, false, true, true, {A::Inherited}},
                      ArrivalCase{"TheZoneShownUnderAFigure", false, true, true, false, {A::Inherited}},
                      ArrivalCase{"TheZoneShownUnderACarriedFigure", false, true, true, true, {A::Inherited}},
                      ArrivalCase{"BothAppearingTogether", false, false, true, false, {A::PutDown}},
                      ArrivalCase{"BothAppearingTogetherTheFigureCarried", false, false, true, true, {A::Inherited}},
                      // Both at the scene's first pass, already touching.
                      ArrivalCase{"BothThereAtTheFirstPass", true, true, true, false, {A::PutDown}},
                      ArrivalCase{"BothThereAtTheFirstPassTheFigureCarried", true, true, true, true, {A::Inherited}}),
    [](const auto& c) { return std::string(c.param.name); });

// Two shapes and where the second stands from the first's centre; whether they overlap.
struct ShapeCase {
  const char* name;
  const char* a;  // collider descriptions
  const char* b;
  float dx, dy;
  bool overlap;
};

class Shapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Shapes, OverlapWhereTheyAreDrawn) {
  const ShapeCase& c = GetParam();
  EngineFixture f({std::string(R"({ "objects": [ { "name": "A", "position": [500, 500], "collider": )") + c.a +
                   R"( }, { "name": "B", "position": [)" + std::to_string(500 + c.dx) + ", " +
                   std::to_string(500 + c.dy) + R"(], "collider": )" + c.b + " } ] }"});
  f.engine->loadSceneNow(0);
  const auto* a = f.scene().find("A")->getComponent<engine::Collider>();
  const auto* b = f.scene().find("B")->getComponent<engine::Collider>();
  EXPECT_EQ(a->overlaps(*b), c.overlap);
  EXPECT_EQ(b->overlaps(*a), c.overlap);
}

constexpr const char* kCircle = R"({ "shape": "circle", "size": [320, 320] })";
constexpr const char* kFigure = R"({ "size": [60, 60] })";

INSTANTIATE_TEST_SUITE_P(Cases, Shapes,
                         ::testing::Values(
                             // A figure's box on the drawn rim, beyond the square a 220 px box would be.
                             ShapeCase{"BoxOnTheRim", kCircle, kFigure, 150, 0, true},
                             ShapeCase{"BoxEdgeJustInside", kCircle, kFigure, 189, 0, true},
                             ShapeCase{"BoxEdgeOnTheCircle", kCircle, kFigure, 190, 0, false},
                             // Past the circle's edge by a corner: inside the square around it, outside the circle.
                             ShapeCase{"BoxByTheSquaresCorner", kCircle, kFigure, 150, 150, false},
                             ShapeCase{"BoxCornerJustInside", kCircle, kFigure, 30 + 112, 30 + 112, true},
                             ShapeCase{"BoxBiggerThanTheCircleAroundIt", R"({ "shape": "circle", "size": [20, 20] })",
                                       R"({ "size": [400, 400] })", 0, 0, true},
                             ShapeCase{"TwoCirclesApart", kCircle, kCircle, 320, 0, false},
                             ShapeCase{"TwoCirclesOverlapping", kCircle, kCircle, 200, 200, true},
                             ShapeCase{"TwoBoxes", kFigure, kFigure, 59, 59, true}),
                         [](const auto& c) { return std::string(c.param.name); });

// A round zone and a figure at its edge, trembling by a few pixels as a tracker's
// estimate of a still marker does.
TEST(TriggerPassMargin, ATouchingPairLeavesOnlyOnceItHasDriftedClearOfTheMargin) {
  EngineFixture f({R"({ "objects": [
    { "name": "Zona", "position": [500, 500], "collider": { "shape": "circle", "size": [200, 200] },
      "scripts": [ { "type": "Probe" } ] },
    { "name": "F1", "position": [900, 500], "collider": { "size": [20, 20] } } ] })"});
  f.engine->loadSceneNow(0);
  journal().clear();
  auto& figure = *f.scene().find("F1");
  const auto at = [&](float x) {
    figure.position = {x, 500, 0};
    f.frames(1);
  };
  at(611);  // the box's edge 1 px outside: nothing yet
  EXPECT_THAT(journal(), IsEmpty());
  for (const float x : {609.0F, 613.0F, 607.0F, 613.0F, 609.0F}) at(x);
  EXPECT_THAT(journal(), ElementsAre("Zona.enter:F1", "Zona.stay:F1", "Zona.stay:F1", "Zona.stay:F1", "Zona.stay:F1"));
  journal().clear();
  at(610 + engine::TriggerPass::kStayMargin - 1);
  EXPECT_THAT(journal(), ElementsAre("Zona.stay:F1"));
  journal().clear();
  at(610 + engine::TriggerPass::kStayMargin);
  EXPECT_THAT(journal(), ElementsAre("Zona.exit:F1"));
  journal().clear();
  // Once apart, it must come truly inside again.
  at(610 + engine::TriggerPass::kStayMargin - 1);
  at(611);
  EXPECT_THAT(journal(), IsEmpty());
}

TEST_F(TriggerPassTest, ALiveSpanRestartsAfterAPassSwitchedOffOrHidden) {
  auto* box = object("F1").getComponent<engine::Collider>();
  f.frames(2);
  EXPECT_EQ(box->liveSince(), 1U) << "the scene's first pass";
  EXPECT_EQ(box->lastLivePass(), 2U);
  EXPECT_FALSE(box->justBecameLive());
  box->setEnabled(false);
  f.frames(1);
  EXPECT_EQ(box->lastLivePass(), 2U) << "not live in pass 3";
  box->setEnabled(true);
  f.frames(1);
  EXPECT_EQ(box->liveSince(), 4U);
  EXPECT_TRUE(box->justBecameLive());
  object("F1").setShown(false);
  f.frames(1);
  object("F1").setShown(true);
  f.frames(2);
  EXPECT_EQ(box->liveSince(), 6U);
  EXPECT_EQ(box->lastLivePass(), 7U);
}

}  // namespace
}  // namespace mesarion::testing
