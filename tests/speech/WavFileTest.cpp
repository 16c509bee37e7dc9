/*
 * Checks the WAV writer and reader against each other and against bytes assembled by hand. The
 * small byte helpers compose whole files without calling the writer, so a mistake that the writer
 * and reader share still shows up. Each test gets its own temporary folder from the fixture, and a
 * bad file or an unwritable target is expected to surface as WavError.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "speech/WavFile.h"
#include "support/TempDir.h"

namespace mesarion::speech {
namespace {

std::string readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Low byte first whatever the host's byte order: u32(1000), which is 0x3E8, gives E8 03 00 00. The
// braces build the string from a list of characters, so zero bytes are kept.
std::string u32(std::uint32_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF), static_cast<char>((v >> 16) & 0xFF),
          static_cast<char>((v >> 24) & 0xFF)};
}
std::string u16(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

// The byte rate and block size are derived from the other fields: 1 channel at 22050 Hz and 16
// bits gives 44100 and 2.
std::string formatChunk(std::uint16_t format, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
  return "fmt " + u32(16) + u16(format) + u16(channels) + u32(rate) + u32(rate * channels * bits / 8) +
         u16(static_cast<std::uint16_t>(channels * bits / 8)) + u16(bits);
}

// The size field leaves out its own four bytes and the "RIFF" before it. A 24-byte format chunk
// with a 14-byte data chunk gives 4 + 38 = 42 in a file of 50 bytes.
std::string riff(const std::string& chunks) {
  return "RIFF" + u32(static_cast<std::uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

class WavFileTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
};

TEST_F(WavFileTest, RoundTripsMonoAndStereo) {
  for (int channels : {1, 2}) {
    engine::AudioClip clip;
    clip.sampleRate = channels == 1 ? 22050 : 44100;
    clip.channels = channels;
    // Both ends of the 16-bit range and small negatives are included to catch sign and byte-order
    // mistakes.
    clip.samples = {0, 1, -1, 32767, -32768, 1234, -4321, 7};
    if (channels == 2) clip.samples.push_back(8);
    const auto path = dir / ("clip" + std::to_string(channels) + ".wav");
    writeWav(path, clip);
    const auto back = readWav(path);
    EXPECT_EQ(back.sampleRate, clip.sampleRate);
    EXPECT_EQ(back.channels, clip.channels);
    EXPECT_EQ(back.samples, clip.samples);
  }
}

TEST_F(WavFileTest, WritesTheCanonicalHeader) {
  engine::AudioClip clip;
  // Rate and channels are left alone, so the mono 22050 Hz header expected below comes from the
  // clip's defaults.
  clip.samples = {1, 2, 3};
  writeWav(dir / "a.wav", clip);
  const std::string bytes = readBytes(dir / "a.wav");
  EXPECT_EQ(bytes, riff(formatChunk(1, 1, 22050, 16) + "data" + u32(6) + u16(1) + u16(2) + u16(3)));
  EXPECT_EQ(bytes.size(), 44U + 6U);
  EXPECT_FALSE(std::filesystem::exists(dir / "a.wav.part"));
}

TEST_F(WavFileTest, SkipsChunksItDoesNotNeed) {
  // The LIST body has an odd length of 3, so a pad byte follows that its size does not count. A
  // reader that skipped just 3 bytes would look for "data" one byte too early.
  const std::string file = riff(formatChunk(1, 1, 16000, 16) + "LIST" + u32(3) + "abc" + std::string(1, '\0') + "data" +
                                u32(4) + u16(5) + u16(6));
  dir.write("list.wav", file);
  const auto clip = readWav(dir / "list.wav");
  EXPECT_EQ(clip.sampleRate, 16000);
  EXPECT_EQ(clip.samples, (std::vector<std::int16_t>{5, 6}));
}

TEST_F(WavFileTest, RejectsMalformedFiles) {
  struct Case {
    const char* why;
    std::string bytes;
  };
  const std::string fmt = formatChunk(1, 1, 22050, 16);
  // Each entry breaks one rule. The size 0xFFFFFFFF matters because adding it to an offset in 32
  // bits would wrap round and seem to fit.
  const std::vector<Case> cases = {
      {"empty", ""},
      {"too short", "RIFF"},
      {"not WAVE", "RIFF" + u32(4) + "AVI "},
      {"chunk past the end", riff(fmt + "data" + u32(1000) + u16(1))},
      {"huge chunk size", riff(fmt + "data" + u32(0xFFFFFFFF))},
      {"short format", riff("fmt " + u32(4) + u32(0))},
      {"not PCM", riff(formatChunk(3, 1, 22050, 32) + "data" + u32(0))},
      {"8-bit", riff(formatChunk(1, 1, 22050, 8) + "data" + u32(0))},
      {"no channels", riff(formatChunk(1, 0, 22050, 16) + "data" + u32(0))},
      {"zero rate", riff(formatChunk(1, 1, 0, 16) + "data" + u32(0))},
      {"data before format", riff("data" + u32(2) + u16(1) + fmt)},
      {"no data", riff(fmt)},
  };
  for (const auto& c : cases) {
    dir.write("bad.wav", c.bytes);
    EXPECT_THROW(readWav(dir / "bad.wav"), WavError) << c.why;
  }
  EXPECT_THROW(readWav(dir / "missing.wav"), WavError);
}

TEST_F(WavFileTest, UnwritablePlaceThrowsAndLeavesNothing) {
  engine::AudioClip clip;
  clip.samples = {1};
  EXPECT_THROW(writeWav(dir / "no" / "such" / "folder.wav", clip), WavError);
  std::filesystem::create_directory(dir / "taken.wav");
  // Makes the directory non-empty, so it cannot be removed the way an empty one could to make room
  // for the file.
  std::filesystem::create_directory(dir / "taken.wav" / "inside");
  EXPECT_THROW(writeWav(dir / "taken.wav", clip), WavError);
  EXPECT_FALSE(std::filesystem::exists(dir / "taken.wav.part"));
}

}  // namespace
}  // namespace mesarion::speech
