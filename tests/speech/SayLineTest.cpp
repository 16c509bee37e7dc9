#include "speech/SayLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "RecordingAudioOutput.h"
#include "common/Log.h"
#include "speech/WavFile.h"
#include "support/TempDir.h"

namespace mesarion::speech {
namespace {

class SayLineTest : public ::testing::Test {
 protected:
  testing::RecordingAudioOutput out;
  testing::TempDir dir;
};

TEST_F(SayLineTest, WritesTheLineToWavAndPlaysNothing) {
  const auto path = dir / "hola.wav";
  EXPECT_EQ(sayLine("Hola, ¿cómo estás?", path.string(), out), 0);
  const auto clip = readWav(path);
  EXPECT_GT(clip.seconds(), 0.5);
  EXPECT_TRUE(std::any_of(clip.samples.begin(), clip.samples.end(), [](auto s) { return std::abs(s) > 1000; }));
  EXPECT_TRUE(out.plays().empty());
}

TEST_F(SayLineTest, PlaysTheLineAndReturnsOnceItHasPlayed) {
  EXPECT_EQ(sayLine("Sí", "", out), 0);
  const auto plays = out.plays();
  ASSERT_EQ(plays.size(), 1U);
  EXPECT_GT(plays.front().clip->seconds(), 0.1);
  EXPECT_FALSE(out.isPlaying(plays.front().channel));
  EXPECT_EQ(out.released(), std::vector<int>{plays.front().channel});
}

TEST_F(SayLineTest, UnwritableFileFailsWithAWarning) {
  engine::log::Capture log;
  EXPECT_EQ(sayLine("Hola", (dir / "no" / "hola.wav").string(), out), 1);
  EXPECT_TRUE(log.contains(engine::LogLevel::Warning, "Cannot write the speech"));
}

TEST_F(SayLineTest, EmptyLineSaysNothingAndSucceeds) {
  EXPECT_EQ(sayLine("  ", (dir / "nada.wav").string(), out), 0);
  EXPECT_EQ(sayLine("", "", out), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "nada.wav"));
  EXPECT_TRUE(out.plays().empty());
}

}  // namespace
}  // namespace mesarion::speech
