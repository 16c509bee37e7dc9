// The camera inside the game: a missing camera is told once and the thread stops
// at once when the game ends; a working input sends its cards to the port it is given.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "camera/CameraThread.h"
#include "camera/DeskFrames.h"
#include "camera/PreviewPicture.h"
#include "camera/SheetLayout.h"
#include "tuio/TuioClient.h"
#include "tuio/TuioTestSupport.h"

namespace mesarion::camera {
namespace {

using Clock = std::chrono::steady_clock;
// The longest a test waits for a condition; one that comes true sooner ends the wait.
constexpr auto kWait = std::chrono::seconds(10);

// Asks every 10 ms until the condition holds or the time is up. The caller's condition runs on the
// test's thread.
template <class Condition>
bool eventually(Condition condition) {
  const auto until = Clock::now() + kWait;
  while (Clock::now() < until) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Asked once more, so that a condition that came true during the last sleep still counts.
  return condition();
}

TEST(CameraThread, AMissingCameraIsToldOnceAndTheGameEndsWithoutWaiting) {
  std::mutex m;
  std::vector<std::string> problems;
  std::vector<std::string> said;
  CaptureSource source;
  source.path = "/dev/mesarion-no-camera";
  const auto start = Clock::now();
  {
    CameraThread thread(
        source, [] { return 0; },
        [&](const std::string& s, const std::string& p) {
          std::lock_guard lock(m);
          said.push_back(s);
          problems.push_back(p);
        });
    ASSERT_TRUE(eventually([&] { return !thread.status().problem.empty() && thread.status().problem != "starting"; }));
    EXPECT_FALSE(thread.status().running);
    EXPECT_NE(thread.status().problem.find("/dev/mesarion-no-camera"), std::string::npos);
  }
  // Well before the next try: stopping wakes the wait between tries.
  EXPECT_LT(Clock::now() - start, CameraThread::kRetryInterval);
  std::lock_guard lock(m);
  EXPECT_EQ(problems.size(), 1U);
  // Said in Spanish, without GStreamer's English.
  ASSERT_EQ(said.size(), 1U);
  EXPECT_EQ(said.front(), "no se encuentra");
}

TEST(CameraThread, CardsReachTheGamesPort) {
  tuio::TuioClient client{0};
  tuio::testing::RecordingListener listener;
  client.addTuioListener(&listener);
  client.connect();
  ASSERT_TRUE(client.isConnected());

  testing::TempFolder folder;
  TagFamily family;
  SyntheticDesk desk(family);
  DeskCamera camera;
  camera.width = 480;
  camera.height = 360;
  for (std::size_t i = 0; i < 6; ++i) {
    testing::writePng(desk.picture({{6, {0.5, 0.542}, 0}}, camera, {}), folder.path() / testing::frameName(i));
  }
  CaptureSource source;
  source.kind = CaptureSource::Kind::Folder;
  source.path = folder.path().string();
  source.fps = 30;
  const std::int32_t port = client.getLocalPort() > 0 ? client.getLocalPort() : client.getPort();
  {
    CameraThread thread(source, [port] { return port; });
    ASSERT_TRUE(eventually([&] { return !client.getTuioObjects().empty(); }));
  }
  const auto objects = client.getTuioObjects();
  ASSERT_FALSE(objects.empty());
  EXPECT_EQ(objects.front().getSymbolID(), 6);
  EXPECT_NEAR(objects.front().getX(), 0.5, 0.005);
  EXPECT_NEAR(objects.front().getY(), 0.542, 0.009);
  client.disconnect();
  // Only the camera sent on the game's own port, and every packet is known as the camera's.
  const auto stats = client.getStatistics();
  EXPECT_GT(stats.localPackets, 0U);
  EXPECT_EQ(stats.cameraPackets, stats.localPackets);
}

// A video file in place of a camera: when it ends the game says so in Spanish, and
// says when it ended before the length it declares.
struct EndCase {
  const char* name;
  double kept;  // of the file's bytes
  const char* says;
};

class VideoEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(VideoEnds, TheEndIsSaid) {
  testing::TempFolder folder;
  std::vector<GreyImage> frames;
  for (int i = 0; i < 20; ++i) frames.push_back(GreyImage(160, 120, static_cast<std::uint8_t>(i * 10)));
  const auto video = folder.path() / "mesa.mkv";
  ASSERT_TRUE(testing::writeVideo(frames, video, 10, "matroskamux"));
  std::filesystem::resize_file(video, static_cast<std::uintmax_t>(std::filesystem::file_size(video) * GetParam().kept));
  CaptureSource source;
  source.kind = CaptureSource::Kind::File;
  source.path = video.string();
  source.realTime = false;
  CameraThread thread(source, [] { return 0; });
  ASSERT_TRUE(eventually([&] { return !thread.status().said.empty(); }));
  const CameraStatus status = thread.status();
  EXPECT_NE(status.said.find(GetParam().says), std::string::npos) << status.said;
  EXPECT_EQ(status.said.find("early"), std::string::npos) << status.said;
  EXPECT_NE(status.problem.find(source.path), std::string::npos) << status.problem;
}

INSTANTIATE_TEST_SUITE_P(Files, VideoEnds,
                         ::testing::Values(EndCase{"Whole", 1.0, "el vídeo se ha terminado"},
                                           EndCase{"CutShort", 0.5, "antes de tiempo, a los "}),
                         [](const auto& named) { return std::string(named.param.name); });

TEST(PreviewPicture, OutlinesTagsAndSaysWhenNoMatIsSeen) {
  TagFamily family;
  SyntheticDesk desk(family);
  DeskCamera camera;
  camera.width = 480;
  camera.height = 360;
  // The expected centre goes from the table to the printed sheet and from there through the camera
  // into the picture, in that order.
  const Point cardAt = SyntheticDesk::sheetToPicture(camera).apply(layout::tableToSheet({0.5, 0.5}));
  for (const bool mat : {true, false}) {
    const GreyImage picture = desk.picture({{2, {0.5, 0.5}, 0}}, camera, {}, mat);
    CardTracker tracker;
    tracker.process(picture.view(), 0, true);
    CameraStatus status;
    const auto pixels = previewPicture(picture, tracker, status);
    ASSERT_EQ(pixels.size(), picture.pixels.size());
    // Along the card tag's outline, somewhere, the card colour.
    const TagSighting* card = nullptr;
    // The card's tag has to be sighted without the mat too; the pointer stays good because the
    // tracker processes nothing more.
    for (const auto& s : tracker.sightings()) {
      if (s.id == 2) card = &s;
    }
    ASSERT_NE(card, nullptr);
    EXPECT_NEAR(card->centre.x, cardAt.x, 2.0);
    // The middle of one side of the tag, a point its outline passes through.
    const Point mid{(card->corners[0].x + card->corners[1].x) / 2, (card->corners[0].y + card->corners[1].y) / 2};
    bool outlined = false;
    // Two rows above and below are looked at as well, which leaves room for rounding of the
    // corners.
    for (int dy = -2; dy <= 2; ++dy) {
      const auto at =
          static_cast<std::size_t>((static_cast<int>(mid.y) + dy) * picture.width + static_cast<int>(mid.x));
      outlined = outlined || pixels[at] == PreviewColours::kCard;
    }
    EXPECT_TRUE(outlined);
    // The "no mat" line is drawn in red across the top left.
    bool red = false;
    // For 480 by 360 this is rows 0 to 89 and columns 0 to 239.
    for (int y = 0; y < picture.height / 4; ++y) {
      for (int x = 0; x < picture.width / 2; ++x)
        red = red || pixels[static_cast<std::size_t>(y * picture.width + x)] == PreviewColours::kOther;
    }
    // Checked both ways: the red line must be there without the mat and absent with it.
    EXPECT_EQ(red, !mat) << (mat ? "with" : "without") << " the mat";
  }
}

}  // namespace
}  // namespace mesarion::camera
