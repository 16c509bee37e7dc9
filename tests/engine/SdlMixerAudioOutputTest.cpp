// Sound through SDL2_mixer on SDL's own stand-in drivers: "dummy" runs the mixer in
// real time and throws the sound away, "disk" writes what the device would play.
#include "engine/sdl/SdlMixerAudioOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <latch>
#include <thread>
#include <vector>

#include "common/Log.h"
#include "support/TempDir.h"

namespace mesarion::engine {
namespace {

using namespace std::chrono_literals;

// Generous: only a hang should ever reach it.
constexpr auto kGiveUp = 20s;

std::shared_ptr<const AudioClip> tone(double seconds, int rate = 22050, int channels = 1) {
  auto clip = std::make_shared<AudioClip>();
  clip->sampleRate = rate;
  clip->channels = channels;
  const auto frames = static_cast<std::size_t>(seconds * rate);
  for (std::size_t i = 0; i < frames; ++i) {
    const auto v = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / rate));
    for (int c = 0; c < channels; ++c) clip->samples.push_back(v);
  }
  return clip;
}

template <class Predicate>
bool eventually(Predicate done) {
  const auto deadline = std::chrono::steady_clock::now() + kGiveUp;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

std::size_t warnings(const log::Capture& capture) {
  std::size_t n = 0;
  for (const auto& line : capture.lines()) n += line.level == LogLevel::Warning ? 1 : 0;
  return n;
}

class SdlMixerAudioOutputTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
  void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }

  std::unique_ptr<AudioOutput> open() {
    auto out = SdlMixerAudioOutput::openAudio(false);
    EXPECT_NE(dynamic_cast<SdlMixerAudioOutput*>(out.get()), nullptr) << "the dummy driver should open";
    return out;
  }
};

TEST_F(SdlMixerAudioOutputTest, MuteIsSilentWithoutAWarning) {
  log::Capture capture;
  auto out = SdlMixerAudioOutput::openAudio(true);
  EXPECT_NE(dynamic_cast<SilentAudioOutput*>(out.get()), nullptr);
  EXPECT_EQ(warnings(capture), 0U);
}

TEST_F(SdlMixerAudioOutputTest, NoDeviceIsSilentWithOneWarning) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  log::Capture capture;
  auto out = SdlMixerAudioOutput::openAudio(false);
  ASSERT_NE(dynamic_cast<SilentAudioOutput*>(out.get()), nullptr);
  EXPECT_EQ(warnings(capture), 1U);
  EXPECT_TRUE(capture.contains(LogLevel::Warning, "No sound"));
  // And the game goes on the same.
  const int channel = out->acquireChannel();
  out->play(channel, tone(0.1));
  EXPECT_FALSE(out->isPlaying(channel));
}

TEST_F(SdlMixerAudioOutputTest, ClipPlaysToItsEnd) {
  auto out = open();
  const int channel = out->acquireChannel();
  ASSERT_GE(channel, 0);
  EXPECT_FALSE(out->isPlaying(channel));
  out->play(channel, tone(0.1));
  EXPECT_TRUE(out->isPlaying(channel));
  EXPECT_TRUE(eventually([&] { return !out->isPlaying(channel); }));
}

TEST_F(SdlMixerAudioOutputTest, NewClipReplacesTheOneOnItsChannelOnly) {
  auto out = open();
  const int first = out->acquireChannel();
  const int second = out->acquireChannel();
  ASSERT_NE(first, second);
  out->play(first, tone(30.0));
  out->play(second, tone(30.0));
  out->play(first, tone(0.05));
  // The short clip replaced the long one: the channel falls quiet soon, the other goes on.
  EXPECT_TRUE(eventually([&] { return !out->isPlaying(first); }));
  EXPECT_TRUE(out->isPlaying(second));
  out->stop(second);
  EXPECT_FALSE(out->isPlaying(second));
}

TEST_F(SdlMixerAudioOutputTest, ClipsInOtherFormatsAreConverted) {
  auto out = open();
  const int channel = out->acquireChannel();
  for (const auto& clip : {tone(0.05, 44100, 2), tone(0.05, 8000, 1), tone(0.05, 48000, 1)}) {
    out->play(channel, clip);
    EXPECT_TRUE(out->isPlaying(channel)) << clip->sampleRate << " Hz, " << clip->channels << " channels";
  }
  out->stop(channel);
}

TEST_F(SdlMixerAudioOutputTest, BadClipsAndChannelsAreRefusedQuietly) {
  auto out = open();
  const int channel = out->acquireChannel();
  auto broken = std::make_shared<AudioClip>();
  broken->sampleRate = 0;
  broken->samples = {1, 2, 3};
  auto odd = std::make_shared<AudioClip>();
  odd->channels = 2;
  odd->samples = {1};  // no whole frame
  out->play(channel, broken);
  out->play(channel, odd);
  out->play(channel, std::make_shared<AudioClip>());
  out->play(channel, nullptr);
  EXPECT_FALSE(out->isPlaying(channel));
  for (int bad : {-1, 1000, 1 << 30}) {
    out->play(bad, tone(0.05));
    out->stop(bad);
    out->releaseChannel(bad);
    EXPECT_FALSE(out->isPlaying(bad));
  }
}

TEST_F(SdlMixerAudioOutputTest, ChannelsGrowAndReleasedOnesAreReused) {
  auto out = open();
  std::vector<int> channels;
  for (int i = 0; i < 20; ++i) channels.push_back(out->acquireChannel());
  std::vector<int> sorted = channels;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "ids must be distinct";
  EXPECT_GE(sorted.front(), 0);
  for (int c : channels) out->play(c, tone(0.05));
  EXPECT_TRUE(out->isPlaying(channels.back()));
  out->releaseChannel(channels[3]);
  out->stop(channels[3]);
  EXPECT_EQ(out->acquireChannel(), channels[3]);
}

TEST_F(SdlMixerAudioOutputTest, ReleasedChannelLetsItsClipFinish) {
  auto out = open();
  const int channel = out->acquireChannel();
  out->play(channel, tone(30.0));
  out->releaseChannel(channel);
  EXPECT_TRUE(out->isPlaying(channel));
  // A new source does not get a channel that still sounds.
  EXPECT_NE(out->acquireChannel(), channel);
}

// Sources on several threads at once: each gets a channel of its own, every clip it
// hands over is sounding when play() returns, and a stop silences only its channel.
TEST_F(SdlMixerAudioOutputTest, PlaysFromManyThreadsAtOnce) {
  auto out = open();
  constexpr int kThreads = 4;
  const auto longClip = tone(30.0);
  std::vector<int> channels(kThreads, -1);
  std::atomic<int> notSounding{0};
  std::atomic<int> stillSounding{0};
  // Every thread holds its channel until all have one: a channel given back may
  // rightly go to a thread that starts late, on a busy machine.
  std::latch allHeld(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const int channel = out->acquireChannel();
      channels[static_cast<std::size_t>(t)] = channel;
      allHeld.arrive_and_wait();
      for (int i = 0; i < 100; ++i) {
        out->play(channel, longClip);
        if (!out->isPlaying(channel)) ++notSounding;
        if (i % 10 == 0) {
          out->stop(channel);
          if (out->isPlaying(channel)) ++stillSounding;
        }
      }
      out->stop(channel);
      out->releaseChannel(channel);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(notSounding.load(), 0) << "a clip handed over was not playing";
  EXPECT_EQ(stillSounding.load(), 0) << "a stopped channel went on sounding";
  std::sort(channels.begin(), channels.end());
  EXPECT_EQ(std::adjacent_find(channels.begin(), channels.end()), channels.end()) << "two sources shared a channel";
  EXPECT_GE(channels.front(), 0);
}

TEST(SdlMixerAudioOutputDisk, WhatPlaysReachesTheDevice) {
  mesarion::testing::TempDir dir;
  const auto file = dir / "device.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);
  {
    auto out = SdlMixerAudioOutput::openAudio(false);
    auto* mixer = dynamic_cast<SdlMixerAudioOutput*>(out.get());
    ASSERT_NE(mixer, nullptr);
    const int channel = out->acquireChannel();
    out->play(channel, tone(0.3));
    EXPECT_TRUE(eventually([&] { return !out->isPlaying(channel); }));
  }
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_DISKAUDIODELAY");
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Whatever the device's format, a loud tone leaves bytes far from silence.
  const auto loud = std::count_if(bytes.begin(), bytes.end(), [](char b) {
    const auto u = static_cast<unsigned char>(b);
    return u > 0x20 && u < 0xE0;
  });
  EXPECT_GT(loud, 1000) << bytes.size() << " bytes written";
}

}  // namespace
}  // namespace mesarion::engine
