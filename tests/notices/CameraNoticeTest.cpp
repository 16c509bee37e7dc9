// The notice of a camera asked for with --camera: silent while it runs and sees the
// mat, a short Spanish line otherwise.
#include <gtest/gtest.h>

#include "notices/CameraNotice.h"

#include "engine/Engine.h"
#include "sim/VirtualTable.h"

namespace mesarion::notices {
namespace {

struct NoticeCase {
  const char* name;
  bool running;
  bool matSeen;
  const char* problem;
  const char* says;  // "" for no notice
};

class CameraNoticeText : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(CameraNoticeText, SaysWhatIsWrongInSpanish) {
  const NoticeCase& c = GetParam();
  camera::CameraStatus status;
  status.running = c.running;
  status.matSeen = c.matSeen;
  status.problem = c.problem;
  const std::string text = CameraNotice::explain("/dev/video0", status);
  if (std::string(c.says).empty()) {
    EXPECT_EQ(text, "");
  } else {
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_NE(text.find("/dev/video0"), std::string::npos) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CameraNoticeText,
    ::testing::Values(NoticeCase{"RunningWithTheMatSaysNothing", true, true, "", ""},
                      NoticeCase{"RunningWithoutTheMatAsksForTheCorners", true, false, "", "tapete"},
                      NoticeCase{"StartingSaysNothingYet", false, false, "starting", ""},
                      NoticeCase{"MissingGoesOnWithTheVirtualTable", false, false,
                                 "camera /dev/video0: Cannot identify device", "mesa virtual"},
                      NoticeCase{"MissingSaysItIsTriedAgain", false, false, "camera /dev/video0: busy", "cada 3 s"}),
    [](const auto& named) { return std::string(named.param.name); });

// What happened comes first and in Spanish; the library's English stays out of the banner.
TEST(CameraNoticeText, SaysWhatHappenedFirstWithoutTheLibrarysEnglish) {
  camera::CameraStatus status;
  status.problem = "camera /dev/video0: Device '/dev/video0' is busy";
  status.said = "la está usando otro programa";
  const std::string text = CameraNotice::explain("/dev/video0", status);
  EXPECT_EQ(text.rfind("Cámara /dev/video0: la está usando otro programa.", 0), 0U) << text;
  EXPECT_EQ(text.find("busy"), std::string::npos) << text;
}

// The banner keeps to the top strip left of the virtual table's tray, and its line
// fits there: as large as the strip allows, smaller for a long one, never below legible.
TEST(CameraNoticeBanner, FitsBesideTheTray) {
  EXPECT_LE(CameraNotice::kRight, engine::Engine::kCanvasWidth - sim::VirtualTable::kTrayWidth);
  camera::CameraStatus status;
  status.problem = "camera /dev/video0: Cannot identify device";
  status.said = "no se encuentra";
  const int usual = CameraNotice::textSizeFor("⚠ " + CameraNotice::explain("/dev/video0", status));
  EXPECT_GE(usual, 15);
  EXPECT_LE(usual, CameraNotice::kLargestText);
  EXPECT_EQ(CameraNotice::textSizeFor("⚠ corto"), CameraNotice::kLargestText);
  EXPECT_EQ(CameraNotice::textSizeFor(std::string(400, 'x')), CameraNotice::kSmallestText);
  // Accented letters count once, as they are drawn.
  EXPECT_EQ(CameraNotice::textSizeFor(std::string(60, 'a')), CameraNotice::textSizeFor([] {
              std::string t;
              for (int i = 0; i < 60; ++i) t += "á";
              return t;
            }()));
}

}  // namespace
}  // namespace mesarion::notices
