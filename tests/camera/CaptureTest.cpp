// The capture path on what a person can hand it: a folder with a broken picture,
// an empty folder, a missing camera, a missing file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "camera/Capture.h"
#include "camera/DeskFrames.h"

namespace mesarion::camera {
namespace {

using testing::TempFolder;

// Ten pictures a second puts the frame times 0.1 s apart; the tests compare these stamps, not the
// time that passed.
CaptureSource folderSource(const TempFolder& folder) {
  CaptureSource s;
  s.kind = CaptureSource::Kind::Folder;
  s.path = folder.path().string();
  s.fps = 10;
  s.realTime = false;
  return s;
}

TEST(Capture, AFolderPlaysInNameOrderStampedAtItsRateAndSkipsABrokenPicture) {
  TempFolder folder;
  // The good pictures take the names 0, 2, 4 and 6, so the broken one, named 3, falls between the
  // second and the third.
  for (int i = 0; i < 4; ++i) {
    GreyImage image(64, 48, static_cast<std::uint8_t>(40 * (i + 1)));
    testing::writePng(image, folder.path() / testing::frameName(static_cast<std::size_t>(i) * 2));
  }
  std::ofstream(folder.path() / testing::frameName(3)) << "not a picture at all";
  std::ofstream(folder.path() / "notes.txt") << "ignored";
  Capture capture(folderSource(folder));
  std::vector<int> greys;
  std::vector<double> times;
  // An empty result can mean the end or a wait that ran out, which is why ended() is checked after
  // the loop.
  while (auto frame = capture.next(std::chrono::seconds(10))) {
    ASSERT_EQ(frame->image.width, 64);
    ASSERT_EQ(frame->image.height, 48);
    greys.push_back(frame->image.at(10, 10));
    times.push_back(frame->time);
  }
  EXPECT_TRUE(capture.ended());
  // PNG keeps grey values exactly, so they can be compared without a tolerance, and their order
  // proves the order of the names.
  EXPECT_EQ(greys, (std::vector<int>{40, 80, 120, 160}));
  // The text file is not counted: it is no picture that failed, but a file passed over.
  EXPECT_EQ(capture.decodeFailures(), 1U);
  // Stops here if frames are missing, since the lines below read by index.
  ASSERT_EQ(times.size(), 4U);
  // Each picture has its place in the folder's order, the broken one too: 0, 0.1, (0.2), 0.3, 0.4 s.
  EXPECT_NEAR(times[1], 0.1, 1e-6);
  EXPECT_NEAR(times[2], 0.3, 1e-6);
}

TEST(Capture, TheSizeAskedForIsTheSizeGiven) {
  TempFolder folder;
  testing::writePng(GreyImage(200, 100, 90), folder.path() / "a.png");
  CaptureSource s = folderSource(folder);
  // Half of 200 by 100 in both directions, so the proportions stay the same.
  s.width = 100;
  s.height = 50;
  Capture capture(s);
  const auto frame = capture.next(std::chrono::seconds(10));
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->image.width, 100);
  EXPECT_EQ(frame->image.height, 50);
}

TEST(Capture, AVideoFileIsReadThroughItsDecoderAndItsCardsFound) {
  TempFolder folder;
  TagFamily family;
  SyntheticDesk desk(family);
  DeskCamera camera;
  camera.width = 480;
  camera.height = 360;
  camera.tiltDegrees = 10;
  std::vector<GreyImage> frames;
  // The card moves 0.05 to the right with each frame, from 0.3 to 0.5, so a lost or repeated frame
  // shows as a wrong position.
  for (int i = 0; i < 5; ++i) frames.push_back(desk.picture({{9, {0.3 + 0.05 * i, 0.4}, 0}}, camera, {}));
  const auto video = folder.path() / "mesa.avi";
  ASSERT_TRUE(testing::writeVideo(frames, video, 10));

  CaptureSource s;
  // The kind is worked out from the path, as for an input a person names, and must come out as a
  // file.
  s.kind = Capture::kindOfInput(video.string());
  s.path = video.string();
  s.realTime = false;
  ASSERT_EQ(s.kind, CaptureSource::Kind::File);
  Capture capture(s);
  CardTracker tracker;
  int count = 0;
  while (auto frame = capture.next(std::chrono::seconds(10))) {
    EXPECT_EQ(frame->image.width, 480);
    tracker.process(frame->image.view(), frame->time, true);
    const CardPose* card = testing::findCard(tracker.cards(), 9);
    // The card has to be found from the first frame on; the assertion also guards the use of the
    // pointer below.
    ASSERT_NE(card, nullptr) << "frame " << count;
    // JPEG's losses move the centre a little, never by much.
    EXPECT_NEAR(card->x, 0.3 + 0.05 * count, 0.01) << "frame " << count;
    ++count;
  }
  // The loop would also end early on a timeout, so the count shows that all five frames came
  // through.
  EXPECT_EQ(count, 5);
  EXPECT_EQ(capture.decodeFailures(), 0U);
}

// A recording cut short (a copy not finished) plays what it has, then says it ended
// early; a whole one just ends. Matroska states its length at its start, so a cut
// file still declares the whole of it.
class VideoEnd : public ::testing::TestWithParam<double> {};

TEST_P(VideoEnd, ACutShortFileSaysSo) {
  const double kept = GetParam();
  TempFolder folder;
  std::vector<GreyImage> frames;
  for (int i = 0; i < 40; ++i) frames.push_back(GreyImage(160, 120, static_cast<std::uint8_t>(i * 5)));
  const auto video = folder.path() / "mesa.mkv";
  ASSERT_TRUE(testing::writeVideo(frames, video, 10, "matroskamux"));
  std::filesystem::resize_file(video, static_cast<std::uintmax_t>(std::filesystem::file_size(video) * kept));
  CaptureSource s;
  s.kind = CaptureSource::Kind::File;
  s.path = video.string();
  s.realTime = false;
  Capture capture(s);
  int count = 0;
  while (capture.next(std::chrono::seconds(10))) ++count;
  EXPECT_TRUE(capture.ended());
  const auto early = capture.endedEarly();
  if (kept >= 1.0) {
    EXPECT_EQ(count, 40);
    EXPECT_FALSE(early.has_value());
    return;
  }
  ASSERT_TRUE(early.has_value()) << count << " frames";
  EXPECT_NEAR(early->declared, 4.0, 0.2);
  EXPECT_LT(early->gave, early->declared * (kept + 0.1));
  EXPECT_NEAR(early->gave, count / 10.0, 0.15);
}

INSTANTIATE_TEST_SUITE_P(Files, VideoEnd, ::testing::Values(1.0, 0.5, 0.2));

// One source that cannot be opened: name becomes the end of the test's name, and says is a piece
// of text the error must contain besides the path.
struct BadSource {
  const char* name;
  CaptureSource source;
  const char* says;
};

class BadSources : public ::testing::TestWithParam<BadSource> {};

// The error has to come from the constructor, before a frame is asked for. An opened source ends
// in FAIL, and an exception of another type fails the test as well.
TEST_P(BadSources, OneClearLineNamingTheSource) {
  try {
    Capture capture(GetParam().source);
    FAIL() << "opened";
  } catch (const CaptureError& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find(GetParam().source.path), std::string::npos) << text;
    EXPECT_NE(text.find(GetParam().says), std::string::npos) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  }
}

// The function at the end names the cases, so a failure reads NoSuchCamera instead of a number.
// For NotAFolder the expected text is the path itself, so that case asks for nothing beyond it.
INSTANTIATE_TEST_SUITE_P(
    Sources, BadSources,
    ::testing::Values(
        BadSource{"NoSuchCamera", {CaptureSource::Kind::Device, "/dev/mesarion-no-camera", 0, 0, 0, true}, "camera"},
        BadSource{"NoSuchFile", {CaptureSource::Kind::File, "no-such-video.avi", 0, 0, 0, true}, "no such file"},
        BadSource{"NotAFolder", {CaptureSource::Kind::Folder, "no-such-folder", 0, 0, 0, true}, "no-such-folder"}),
    [](const auto& named) { return std::string(named.param.name); });

// With the text file passed over nothing is left to play, and that is an error at once instead of
// a capture that ends without a frame.
TEST(Capture, AFolderWithoutPicturesIsRefused) {
  TempFolder folder;
  std::ofstream(folder.path() / "readme.txt") << "x";
  EXPECT_THROW(Capture{folderSource(folder)}, CaptureError);
}

}  // namespace
}  // namespace mesarion::camera
