#include <gtest/gtest.h>

#include <cmath>

#include "engine/Collider.h"
#include "engine/Widgets.h"
#include "support/EngineFixture.h"
#include "tracking/FiducialController.h"
#include "tracking/TuioManager.h"
#include "TuioTestSupport.h"

namespace mesarion::tracking {
namespace {

using CorvelleLibrary::TuioManager;
namespace t = tuio::testing;
using mesarion::testing::EngineFixture;

// Builds a scene with a camera at (640, 360, -10) and one figure named "4". `controllerFields` is
// a complete JSON object, while `extra` is spliced in after the collider and so has to begin with
// a comma.
std::string sceneWith(const std::string& controllerFields, const std::string& extra = "") {
  return R"({ "objects": [
    { "name": "Camara", "tag": "MainCamera", "position": [640, 360, -10], "camera": {} },
    { "name": "4", "position": [0, 0], "size": [100, 100], "image": { "picture": "p" }, "collider": {} )" +
         extra + R"(, "scripts": [ { "type": "FiducialController", "fields": )" + controllerFields + R"( } ] } ] })";
}

class FiducialControllerTest : public ::testing::Test {
 protected:
  // The body runs before the members are destroyed, so the engine and its controller still exist
  // when the shared manager goes. Destroying it keeps markers of one test out of the next.
  ~FiducialControllerTest() override { TuioManager::DestroyInstance(); }

  void load(const std::string& fields, const std::string& extra = "") {
    TuioManager::Instance().TuioPort(0);
    f = std::make_unique<EngineFixture>(std::vector<std::string>{sceneWith(fields, extra)},
                                        std::vector<std::string>{"p"});
    f->engine->loadSceneNow(0);
    figure = f->scene().find("4");
    controller = figure->getComponent<FiducialController>();
  }
  void marker(float x, float y, float angle, std::int32_t frame) {
    TuioManager::Instance().Client()->handlePacket(*t::objectFrame({{1, 4, x, y, angle}}, frame));
  }
  void lift(std::int32_t frame) { TuioManager::Instance().Client()->handlePacket(*t::objectFrame({}, frame)); }
  // The frames (of the fixture's 0.02 s) after which a vanished marker counts as lifted.
  void framesPastTheHold() { f->frames(static_cast<int>(FiducialController::kOcclusionHoldSeconds / 0.02F) + 1); }

  std::unique_ptr<EngineFixture> f;
  engine::SceneObject* figure = nullptr;
  FiducialController* controller = nullptr;
};

struct MappingCase {
  const char* name;
  const char* fields;
  float x, y;
  engine::Vec3 world;
};

class FiducialMapping : public FiducialControllerTest, public ::testing::WithParamInterface<MappingCase> {};

TEST_P(FiducialMapping, PlacesTheFigureWhereTheTableSays) {
  const auto& c = GetParam();
  load(c.fields);
  marker(c.x, c.y, 0, 1);
  f->frames(1);
  const engine::Vec3 p = figure->worldPosition();
  EXPECT_NEAR(p.x, c.world.x, 0.01);
  EXPECT_NEAR(p.y, c.world.y, 0.01);
  EXPECT_NEAR(p.z, c.world.z, 0.01);
  EXPECT_TRUE(controller->IsVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FiducialMapping,
    ::testing::Values(
        // The table covers the whole window; the tracker's y grows downwards.
        MappingCase{"Centre",
                    R"({ "MarkerID": 4, "IsPositionMapped": true, "doubleScreen": false })",
                    0.5F,
                    0.5F,
                    {640, 360, 0}},
        MappingCase{"TopLeft",
                    R"({ "MarkerID": 4, "IsPositionMapped": true, "doubleScreen": false })",
                    0.0F,
                    0.0F,
                    {0, 720, 0}},
        MappingCase{"LowerRow",
                    R"({ "MarkerID": 4, "IsPositionMapped": true, "doubleScreen": false })",
                    0.25F,
                    0.2F,
                    {320, 576, 0}},
        MappingCase{"InvertY",
                    R"({ "MarkerID": 4, "IsPositionMapped": true, "doubleScreen": false, "InvertY": true })",
                    0.25F,
                    0.2F,
                    {320, 144, 0}},
        MappingCase{"InvertX",
                    R"({ "MarkerID": 4, "IsPositionMapped": true, "doubleScreen": false, "InvertX": true })",
                    0.25F,
                    0.5F,
                    {960, 360, 0}},
        // The default double screen maps the table onto the right half.
        MappingCase{
            "DoubleScreenLeftEdge", R"({ "MarkerID": 4, "IsPositionMapped": true })", 0.0F, 0.5F, {640, 360, 0}},
        MappingCase{"DoubleScreenMiddle", R"({ "MarkerID": 4, "IsPositionMapped": true })", 0.5F, 0.5F, {960, 360, 0}},
        MappingCase{"CameraOffsetSetsDepth",
                    R"({ "MarkerID": 4, "IsPositionMapped": true, "doubleScreen": false, "CameraOffset": 25 })",
                    0.5F,
                    0.5F,
                    {640, 360, 15}}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(FiducialControllerTest, TurnsAboutTheChosenAxis) {
  load(R"({ "MarkerID": 4, "IsRotationMapped": true })");
  marker(0.5F, 0.5F, static_cast<float>(M_PI / 2), 1);
  f->frames(1);
  // 90 degrees about (0, 0, -1) turns +x towards -y.
  engine::Vec3 x = figure->rotation.rotate({1, 0, 0});
  EXPECT_NEAR(x.x, 0, 1e-4);
  EXPECT_NEAR(x.y, -1, 1e-4);
  controller->RotationMultiplier = -1;
  marker(0.5F, 0.5F, static_cast<float>(M_PI / 2), 2);
  f->frames(1);
  x = figure->rotation.rotate({1, 0, 0});
  EXPECT_NEAR(x.y, 1, 1e-4);
  EXPECT_FLOAT_EQ(FiducialController::rotationAbout(static_cast<RotationAxis>(9), 45).w, 1.0F);
}

TEST_F(FiducialControllerTest, AutoHideSwitchesTheFigureOffWhileItsMarkerIsAway) {
  load(R"({ "MarkerID": 4, "IsPositionMapped": true, "doubleScreen": false, "AutoHideGO": true })");
  f->frames(1);
  auto* image = figure->getComponent<engine::Image>();
  auto* box = figure->getComponent<engine::Collider>();
  EXPECT_FALSE(image->enabled());
  EXPECT_FALSE(box->enabled());
  marker(0.5F, 0.5F, 0, 1);
  f->frames(1);
  EXPECT_TRUE(image->enabled());
  EXPECT_TRUE(box->enabled());
  lift(2);
  f->frames(1);
  EXPECT_TRUE(box->enabled()) << "held a moment, in case a hand only hid the marker";
  framesPastTheHold();
  EXPECT_FALSE(image->enabled());
  EXPECT_FALSE(box->enabled());
  EXPECT_FALSE(controller->IsVisible());
  marker(0.25F, 0.5F, 0, 3);
  f->frames(1);
  EXPECT_TRUE(box->enabled());
  EXPECT_NEAR(figure->worldPosition().x, 320, 0.01);
}

TEST_F(FiducialControllerTest, WithoutAutoHideALostFigureStaysWhereItWas) {
  load(R"({ "MarkerID": 4, "IsPositionMapped": true, "doubleScreen": false })");
  marker(0.25F, 0.5F, 0, 1);
  f->frames(1);
  lift(2);
  framesPastTheHold();
  EXPECT_FALSE(controller->IsVisible());
  EXPECT_TRUE(figure->getComponent<engine::Collider>()->enabled());
  EXPECT_NEAR(figure->worldPosition().x, 320, 0.01);
}

// A figure standing on the table when its scene begins was put there for the
// screen before; one put down later was put down on this screen.
struct CarriedCase {
  const char* name;
  bool onTableAtFirstUpdate;
  bool carriedWhileItStays;
};

class CarriedFigure : public FiducialControllerTest, public ::testing::WithParamInterface<CarriedCase> {};

TEST_P(CarriedFigure, IsCarriedOnlyFromBeforeTheSceneAndNeverOnceLifted) {
  const CarriedCase& c = GetParam();
  load(R"({ "MarkerID": 4, "IsPositionMapped": true, "doubleScreen": false, "AutoHideGO": true })");
  auto* box = figure->getComponent<engine::Collider>();
  std::int32_t frame = 1;
  if (c.onTableAtFirstUpdate) marker(0.5F, 0.5F, 0, frame++);
  f->frames(1);
  marker(0.5F, 0.5F, 0, frame++);
  f->frames(1);
  marker(0.25F, 0.5F, 0, frame++);  // moved, not lifted
  f->frames(1);
  EXPECT_TRUE(box->enabled());
  EXPECT_EQ(controller->IsCarried(), c.carriedWhileItStays);
  EXPECT_EQ(box->carried(), c.carriedWhileItStays);

  lift(frame++);
  framesPastTheHold();
  EXPECT_FALSE(box->carried());
  marker(0.5F, 0.5F, 0, frame++);
  f->frames(1);
  EXPECT_TRUE(box->enabled());
  EXPECT_FALSE(box->carried()) << "put down again on this screen";
  EXPECT_FALSE(controller->IsCarried());
}

INSTANTIATE_TEST_SUITE_P(Cases, CarriedFigure,
                         ::testing::Values(CarriedCase{"OnTheTableAsTheSceneBegins", true, true},
                                           CarriedCase{"PutDownAfterTheSceneBegan", false, false}),
                         [](const auto& c) { return std::string(c.param.name); });

// A hand passes over the figure: its marker is missing for a while, then comes back.
struct HoldCase {
  const char* name;
  int missingFrames;  // of 0.02 s
  std::int32_t session;
  float x;
  bool heldThroughout;
};

class HiddenMarkerHold : public FiducialControllerTest, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(HiddenMarkerHold, KeepsTheFigureInPlaceOnlyForAMomentAndNearby) {
  const HoldCase& c = GetParam();
  load(R"({ "MarkerID": 4, "IsPositionMapped": true, "doubleScreen": false, "AutoHideGO": true })");
  auto* box = figure->getComponent<engine::Collider>();
  marker(0.5F, 0.5F, 0, 1);
  f->frames(1);
  ASSERT_TRUE(box->enabled());
  lift(2);
  bool alwaysOn = true;
  for (int i = 0; i < c.missingFrames; ++i) {
    f->frames(1);
    alwaysOn = alwaysOn && box->enabled();
    EXPECT_NEAR(figure->worldPosition().x, 640, 0.01) << "a held figure moved";
  }
  auto* client = TuioManager::Instance().Client();
  client->handlePacket(*t::objectFrame({{c.session, 4, c.x, 0.5F}}, 3));
  for (int i = 0; i < 2; ++i) {
    f->frames(1);
    alwaysOn = alwaysOn && box->enabled();
  }
  EXPECT_EQ(alwaysOn, c.heldThroughout);
  EXPECT_TRUE(box->enabled());
  EXPECT_NEAR(figure->worldPosition().x, c.x * 1280, 0.01);
  EXPECT_TRUE(controller->IsVisible());
}

INSTANTIATE_TEST_SUITE_P(Cases, HiddenMarkerHold,
                         ::testing::Values(HoldCase{"BackInItsSession", 10, 1, 0.5F, true},
                                           // A tracker gives a marker seen again a new session; nudged by the hand.
                                           HoldCase{"BackInANewSessionNudged", 10, 2, 0.52F, true},
                                           HoldCase{"BackFarAwayIsPutDownAgain", 5, 1, 0.75F, false},
                                           HoldCase{"BackTooLateIsPutDownAgain", 20, 1, 0.5F, false}),
                         [](const auto& c) { return std::string(c.param.name); });

// Touch cursors are fingers, not figures a hand can hide: a lifted one goes at once.
TEST_F(FiducialControllerTest, ACursorIsNotHeld) {
  load(R"({ "MarkerID": -1, "IsPositionMapped": true, "doubleScreen": false, "AutoHideGO": true })");
  auto* client = TuioManager::Instance().Client();
  client->handlePacket(*t::cursorFrame({{5, 0.25F, 0.5F}}, 1));
  f->frames(1);
  client->handlePacket(*t::cursorFrame({}, 2));
  f->frames(1);
  EXPECT_FALSE(figure->getComponent<engine::Collider>()->enabled());
}

TEST_F(FiducialControllerTest, ATextFigureIsPlacedInNormalisedCoordinates) {
  // The text member makes this a text figure, whose position is not scaled to the window: y is 1 -
  // 0.2 = 0.8.
  load(R"({ "MarkerID": 4, "IsPositionMapped": true, "doubleScreen": false })", R"(, "text": { "text": "4" })");
  marker(0.25F, 0.2F, 0, 1);
  f->frames(1);
  EXPECT_NEAR(figure->worldPosition().x, 0.25, 1e-5);
  EXPECT_NEAR(figure->worldPosition().y, 0.8, 1e-5);
}

TEST_F(FiducialControllerTest, CursorModeFollowsTheOldestCursor) {
  // A MarkerID of -1 makes the controller follow cursors instead of a marker.
  load(R"({ "MarkerID": -1, "IsPositionMapped": true, "doubleScreen": false })");
  auto* client = TuioManager::Instance().Client();
  client->handlePacket(*t::cursorFrame({{5, 0.25F, 0.5F}, {6, 0.75F, 0.5F}}, 1));
  f->frames(1);
  EXPECT_NEAR(figure->worldPosition().x, 320, 0.01);
  // Cursor 5 is no longer listed, so the figure passes to cursor 6 at 0.75 * 1280 = 960.
  client->handlePacket(*t::cursorFrame({{6, 0.75F, 0.5F}}, 2));
  f->frames(1);
  EXPECT_NEAR(figure->worldPosition().x, 960, 0.01);
}

}  // namespace
}  // namespace mesarion::tracking
