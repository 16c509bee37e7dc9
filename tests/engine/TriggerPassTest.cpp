#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ProbeScripts.h"
#include "support/EngineFixture.h"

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
  void moveTo(const char* name, float x, float y) { f.scene().find(name)->localPosition = {x, y, 0}; }
  engine::GameObject& object(const char* name) { return *f.scene().find(name); }

  EngineFixture f;
};

TEST_F(TriggerPassTest, EnterThenStayEachFrameThenExit) {
  moveTo("F1", 500, 500);
  f.frames(3);
  moveTo("F1", 900, 500);
  f.frames(2);
  EXPECT_THAT(journal(), ElementsAre("Zona.enter:F1", "Zona.stay:F1", "Zona.stay:F1", "Zona.exit:F1"));
}

TEST_F(TriggerPassTest, TouchingEdgesDoNotOverlap) {
  moveTo("F1", 560, 500);  // the figure's left edge lies on the zone's right edge
  f.frames(1);
  EXPECT_THAT(journal(), IsEmpty());
  moveTo("F1", 559, 500);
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
  EXPECT_THAT(journal(), ElementsAre("Zona.enter:F1", "Zona.stay:F1", "Zona.enter:F2", "Zona.exit:F1",
                                     "Zona.stay:F2"));
}

TEST_F(TriggerPassTest, ACollider_SwitchedOffOrHiddenInside_Leaves) {
  moveTo("F1", 500, 500);
  f.frames(1);
  object("F1").getComponent<engine::BoxCollider2D>()->setEnabled(false);
  f.frames(1);
  object("F1").getComponent<engine::BoxCollider2D>()->setEnabled(true);
  f.frames(1);
  object("F1").setActive(false);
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
  auto& box = object("F2").addChild(std::make_unique<engine::GameObject>(f.scene(), "Hijo"));
  box.localPosition = {400, 200, 0};  // world (500, 500) through the parent at (100, 300)
  box.addComponent<engine::BoxCollider2D>().size = {10, 10};
  f.frames(1);
  EXPECT_THAT(journal(), ElementsAre("Zona.enter:Hijo"));
}

}  // namespace
}  // namespace mesarion::testing
