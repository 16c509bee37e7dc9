// The grown-ups' notices share the strip along the top edge: each shown one takes
// the rows under those before it, none covers another, and none reaches a control.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "engine/Engine.h"
#include "engine/sdl/Renderer.h"
#include "notices/BannerStrip.h"
#include "notices/CameraNotice.h"
#include "notices/StorageNotice.h"
#include "notices/TrackerNotice.h"
#include "sim/VirtualTable.h"
#include "support/EngineFixture.h"

namespace mesarion::notices {
namespace {

struct Showing {
  const char* name;
  bool storage, tracker, camera;
  int storageRow, trackerRow, cameraRow;  // -1: not drawn
};

class NoticesTogether : public ::testing::TestWithParam<Showing> {
 protected:
  NoticesTogether()
      : storage([this] { return GetParam().storage ? std::string("No se guarda el progreso") : std::string(); }, strip),
        tracker([this] { return trackerStatus(); }, [] { return EADDRINUSE; }, strip),
        camera(
            "/dev/video9", [this] { return cameraStatus(); }, strip) {}

  tuio::TuioClient::Statistics trackerStatus() const {
    tuio::TuioClient::Statistics s;
    s.connected = true;
    s.listening = !GetParam().tracker;
    s.port = 3333;
    return s;
  }
  camera::CameraStatus cameraStatus() const {
    camera::CameraStatus s;
    s.running = !GetParam().camera;
    s.matSeen = true;
    if (GetParam().camera) s.problem = "busy";
    s.said = "la está usando otro programa";
    return s;
  }
  void update() {
    storage.update(1.0F);
    tracker.update(1.0F);
    camera.update(1.0F);
  }

  std::shared_ptr<BannerStrip> strip = std::make_shared<BannerStrip>();
  StorageNotice storage;
  TrackerNotice tracker;
  CameraNotice camera;
};

// Whether a row of the strip is drawn with a notice's background (dark red-brown).
bool rowDrawn(const engine::Renderer& r, int row) {
  const int y = static_cast<int>((row + 0.5F) * BannerStrip::kRowHeight);
  const engine::Color c = r.pixel(static_cast<int>(BannerStrip::kLeft) + 2, y);
  return c.r > 120 && c.g < 100 && c.b < 70;
}

TEST_P(NoticesTogether, StackInTheOrderTakenWithoutGaps) {
  const Showing& s = GetParam();
  update();
  if (s.storageRow >= 0) EXPECT_EQ(strip->firstRow(0), s.storageRow);
  if (s.trackerRow >= 0) EXPECT_EQ(strip->firstRow(1), s.trackerRow);
  if (s.cameraRow >= 0) EXPECT_EQ(strip->firstRow(2), s.cameraRow);

  testing::EngineFixture f({R"({ "objects": [] })"}, {});
  f.engine->loadSceneNow(0);
  engine::Renderer r(f.assets.path(), engine::Renderer::Options{});
  r.drawScene(f.scene());
  storage.draw(r);
  tracker.draw(r);
  camera.draw(r);
  const int rows = (s.storage ? 1 : 0) + (s.tracker ? 2 : 0) + (s.camera ? 1 : 0);
  for (int row = 0; row < rows; ++row) EXPECT_TRUE(rowDrawn(r, row)) << "row " << row << " left empty";
  EXPECT_FALSE(rowDrawn(r, rows)) << "a row below the notices was drawn";
  // Nothing left of the strip: the corner button (home, pause) stays clear.
  const engine::Color corner = r.pixel(static_cast<int>(BannerStrip::kLeft) - 20, 10);
  EXPECT_FALSE(corner.r > 120 && corner.g < 100 && corner.b < 70);
}

INSTANTIATE_TEST_SUITE_P(Cases, NoticesTogether,
                         ::testing::Values(Showing{"None", false, false, false, -1, -1, -1},
                                           Showing{"CameraAlone", false, false, true, -1, -1, 0},
                                           Showing{"TrackerAlone", false, true, false, -1, 0, -1},
                                           Showing{"TrackerAndCamera", false, true, true, -1, 0, 2},
                                           Showing{"StorageAndCamera", true, false, true, 0, -1, 1},
                                           Showing{"All", true, true, true, 0, 1, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BannerStrip, LiesBetweenTheCornerButtonAndTheTray) {
  EXPECT_GE(BannerStrip::kLeft, 120.0F);
  EXPECT_LE(BannerStrip::kRight, engine::Engine::kCanvasWidth - sim::VirtualTable::kTrayWidth);
}

}  // namespace
}  // namespace mesarion::notices
