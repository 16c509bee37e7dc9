#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ProbeScripts.h"
#include "engine/Camera.h"
#include "common/Log.h"
#include "engine/ScriptRegistry.h"
#include "support/EngineFixture.h"

namespace mesarion::testing {
namespace {

using ::testing::ElementsAre;

// The second Probe sits on C, a child of B, so these tests also show that the engine reaches
// scripts below the top level.
const char* kTwoProbes = R"({ "objects": [
  { "name": "A", "scripts": [ { "type": "Probe", "fields": { "recordUpdates": true } } ] },
  { "name": "B", "children": [
      { "name": "C", "scripts": [ { "type": "Probe", "fields": { "recordUpdates": true } } ] } ] } ] })";

TEST(SceneLifecycle, EveryScriptIsPreparedBeforeAnyStarts) {
  EngineFixture f({kTwoProbes});
  // Cleared before the load, because prepare and start are among the entries checked.
  journal().clear();
  f.engine->loadSceneNow(0);
  f.frames(1);
  EXPECT_THAT(journal(), ElementsAre("A.prepare", "C.prepare", "A.start", "C.start", "A.update", "C.update"));
}

TEST(SceneLifecycle, InactiveObjectsAreNotUpdated) {
  EngineFixture f({kTwoProbes});
  f.engine->loadSceneNow(0);
  f.scene().find("B")->setShown(false);
  journal().clear();
  f.frames(1);
  EXPECT_THAT(journal(), ElementsAre("A.update"));
}

// Asks for scene 1 on every update, then writes down the name of the scene it is in. The note
// comes after the request, so it shows that asking does not yet change the scene. It needs a list
// of at least two scenes.
class SceneSwitcher : public engine::Script {
 public:
  void update(float) override {
    engine().loadScene(1);
    journal().push_back("switch asked in " + scene().name());
  }
};
MESARION_SCRIPT(SceneSwitcher);

TEST(SceneLifecycle, ASceneLoadAskedDuringAFrameHappensAtItsEnd) {
  EngineFixture f({R"({ "name": "first", "objects": [
                         { "name": "S", "scripts": [ { "type": "SceneSwitcher" } ] },
                         { "name": "A", "scripts": [ { "type": "Probe", "fields": { "recordUpdates": true } } ] } ] })",
                   R"({ "name": "second", "objects": [ { "name": "Z", "scripts": [ { "type": "Probe" } ] } ] })"});
  // S stands before A in the file and so updates first, which leaves A's update to show that the
  // frame goes on after the request.
  f.engine->loadSceneNow(0);
  journal().clear();
  f.frames(1);
  // The rest of the frame still runs in the old scene; the new one starts afterwards.
  EXPECT_THAT(journal(), ElementsAre("switch asked in first", "A.update", "Z.prepare", "Z.start"));
  EXPECT_EQ(f.scene().name(), "second");
  EXPECT_EQ(f.engine->sceneIndex(), 1);
}

TEST(SceneLifecycle, AnErrorInAHookIsLoggedAndTheFrameGoesOn) {
  EngineFixture f({R"({ "objects": [
      { "name": "Bad", "scripts": [ { "type": "Probe", "fields": { "throwInUpdate": true } } ] },
      { "name": "Good", "scripts": [ { "type": "Probe", "fields": { "recordUpdates": true } } ] } ] })"});
  f.engine->loadSceneNow(0);
  // Must exist before the frames run, to catch what they log.
  engine::log::Capture log;
  journal().clear();
  // Two frames show both halves of the rule: Good still runs in the frame where Bad throws, and
  // again in the next. Bad has recordUpdates off, so it leaves no entry.
  f.frames(2);
  EXPECT_THAT(journal(), ElementsAre("Good.update", "Good.update"));
  EXPECT_TRUE(log.contains(engine::LogLevel::Error, "probe failure"));
}

TEST(SceneLifecycle, QuitReachesEveryScript) {
  EngineFixture f({kTwoProbes});
  f.engine->loadSceneNow(0);
  journal().clear();
  // No frame follows, so onQuit has to run within this call.
  f.engine->quit();
  EXPECT_THAT(journal(), ElementsAre("A.quit", "C.quit"));
}

TEST(DelayedRoutines, RunInDueOrderOnceTheirTimeHasPassed) {
  EngineFixture f({R"({ "objects": [ { "name": "A", "scripts": [ { "type": "Probe" } ] } ] })"});
  f.engine->loadSceneNow(0);
  auto* probe = f.scene().find("A")->getComponent<Probe>();
  std::vector<std::string> ran;
  // The longer delay is started first, so the result shows that routines run by due time and not
  // by order of starting.
  probe->startRoutine(0.2F, [&] { ran.push_back("later"); });
  probe->startRoutine(0.1F, [&] {
    ran.push_back("sooner");
    // A routine started by a routine waits for its own time.
    probe->startRoutine(0.0F, [&] { ran.push_back("chained"); });
  });
  // A frame of the fixture lasts 0.02 seconds.
  f.frames(4);  // t = 0.08
  EXPECT_TRUE(ran.empty());
  f.frames(1);  // t = 0.10
  EXPECT_THAT(ran, ElementsAre("sooner"));
  // At t = 0.12 the chained routine runs. Its delay is zero, yet it was not run in the frame that
  // started it.
  f.frames(1);
  EXPECT_THAT(ran, ElementsAre("sooner", "chained"));
  f.frames(4);  // t = 0.20
  EXPECT_THAT(ran, ElementsAre("sooner", "chained", "later"));
}

TEST(DelayedRoutines, EndWithTheirScene) {
  EngineFixture f(
      {R"({ "objects": [ { "name": "A", "scripts": [ { "type": "Probe" } ] } ] })", R"({ "objects": [] })"});
  f.engine->loadSceneNow(0);
  bool ran = false;
  f.scene().startRoutine(0.05F, [&] { ran = true; });
  f.engine->loadSceneNow(1);
  f.frames(10);
  EXPECT_FALSE(ran);
}

TEST(SceneTree, TemplatesKeepTheirWorldPlacementUnderAParent) {
  EngineFixture f({R"({ "objects": [ { "name": "Lista", "position": [100, 50] } ],
     "templates": { "Boton": { "name": "Boton", "position": [300, 200],
        "children": [ { "name": "Texto", "text": { "text": "1" } }, { "name": "Marca" } ],
        "scripts": [ { "type": "Probe", "fields": { "etiqueta": "Boton/Texto" } } ] } } })"});
  f.engine->loadSceneNow(0);
  journal().clear();
  auto& lista = *f.scene().find("Lista");
  auto& made = f.scene().instantiate("Boton", lista);
  EXPECT_EQ(made.parent(), &lista);
  EXPECT_EQ(made.worldPosition(), (engine::Vec3{300, 200, 0}));
  EXPECT_EQ(made.position, (engine::Vec3{200, 150, 0}));
  EXPECT_EQ(made.child(1)->name(), "Marca");
  EXPECT_EQ(made.child(2), nullptr);
  // References inside a template point into its own instance.
  EXPECT_EQ(made.getComponent<Probe>()->etiqueta, made.child(0)->getComponent<engine::Text>());
  EXPECT_EQ(lista.findInChildren<engine::Text>(), made.child(0)->getComponent<engine::Text>());
  EXPECT_EQ(f.scene().findScript<Probe>(), made.getComponent<Probe>());
  // Prepared at once, start before the next frame's updates.
  EXPECT_THAT(journal(), ElementsAre("Boton.prepare"));
  f.frames(1);
  EXPECT_THAT(journal(), ElementsAre("Boton.prepare", "Boton.start"));
}

TEST(SceneTree, ButtonsRunTheirBoundOperationAndBecomeSelected) {
  EngineFixture f({R"({ "objects": [
      { "name": "Boton", "position": [100, 100], "size": [50, 50],
        "button": { "onClick": [ { "target": "Boton", "script": "Probe", "method": "Pulsar" } ] },
        "scripts": [ { "type": "Probe" } ] } ] })"});
  f.engine->loadSceneNow(0);
  journal().clear();
  // A position is the centre of an object, so this button covers 75 to 125 both ways. The point
  // (10, 10) misses it and (110, 90) hits it.
  EXPECT_FALSE(f.engine->click({10, 10}));
  EXPECT_TRUE(f.engine->click({110, 90}));
  EXPECT_THAT(journal(), ElementsAre("Boton.click"));
  EXPECT_EQ(f.engine->selectedObject(), f.scene().find("Boton"));
}

TEST(SceneTree, APanelOverAButtonCatchesTheClickButTheButtonsOwnLabelDoesNot) {
  EngineFixture f({R"({ "objects": [
      { "name": "Boton", "position": [100, 100], "size": [80, 80],
        "button": { "onClick": [ { "target": "Boton", "script": "Probe", "method": "Pulsar" } ] },
        "scripts": [ { "type": "Probe" } ],
        "children": [ { "name": "Etiqueta", "size": [60, 30], "text": { "text": "Ir" } } ] },
      { "name": "Panel", "active": false, "position": [130, 130], "size": [60, 60], "image": { "color": [0, 0, 0, 255] } } ] })"});
  f.engine->loadSceneNow(0);
  journal().clear();
  EXPECT_TRUE(f.engine->click({100, 100}));  // on the label, inside the button
  f.scene().find("Panel")->setShown(true);
  EXPECT_FALSE(f.engine->click({135, 135}));  // the panel lies over this corner
  EXPECT_TRUE(f.engine->click({70, 70}));
  EXPECT_THAT(journal(), ElementsAre("Boton.click", "Boton.click"));
}

TEST(Camera, ScreenPointsMapOntoTheWorldAroundTheCamera) {
  EngineFixture f({R"({ "objects": [ { "name": "Cam", "tag": "MainCamera", "position": [640, 360, -10],
                                       "camera": {} } ] })"});
  f.engine->loadSceneNow(0);
  engine::Camera* cam = f.scene().mainCamera();
  ASSERT_NE(cam, nullptr);
  const engine::Vec2 screen = f.engine->screenSize();
  EXPECT_EQ(cam->screenToCanvas({640, 360, 10}, screen), (engine::Vec3{640, 360, 0}));
  EXPECT_EQ(cam->screenToCanvas({0, 0, 10}, screen), (engine::Vec3{0, 0, 0}));
  EXPECT_EQ(cam->screenToCanvas({1280, 576, 10}, screen), (engine::Vec3{1280, 576, 0}));
  // Half the screen's pixels show the same world when the view is twice as tall.
  cam->viewHeight = 1440;
  EXPECT_EQ(cam->screenToCanvas({1280, 720, 0}, screen), (engine::Vec3{1920, 1080, -10}));
  EXPECT_EQ(cam->canvasToScreen({1920, 1080, -10}, screen), (engine::Vec3{1280, 720, 0}));
}

}  // namespace
}  // namespace mesarion::testing
