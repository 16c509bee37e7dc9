// Where audio clips play: one channel per audio source. Implementations are
// thread-safe, so speech finished on a worker thread can start its clip at once.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace mesarion::engine {

// Signed 16-bit PCM, interleaved when there is more than one channel.
struct AudioClip {
  int sampleRate = 22050;
  int channels = 1;
  std::vector<std::int16_t> samples;

  double seconds() const {
    return sampleRate > 0 && channels > 0 ? static_cast<double>(samples.size()) / (sampleRate * channels) : 0.0;
  }
};

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;

  // A channel id for a new source, or -1 when no channel is free (it then plays nothing).
  virtual int acquireChannel() = 0;
  virtual void releaseChannel(int channel) = 0;
  // A new clip on a channel replaces the one playing there.
  virtual void play(int channel, std::shared_ptr<const AudioClip> clip) = 0;
  virtual void stop(int channel) = 0;
  virtual bool isPlaying(int channel) const = 0;
};

// Sound that goes nowhere: --mute, --headless, or no audio device.
class SilentAudioOutput final : public AudioOutput {
 public:
  int acquireChannel() override { return next_++; }
  void releaseChannel(int) override {}
  void play(int, std::shared_ptr<const AudioClip>) override {}
  void stop(int) override {}
  bool isPlaying(int) const override { return false; }

 private:
  int next_ = 0;
};

// A channel kept alive by whoever still wants to play on it, even after its
// audio source has gone with its scene.
class AudioChannel {
 public:
  AudioChannel(AudioOutput& output, int id) : output_(output), id_(id) {}
  ~AudioChannel() {
    if (id_ >= 0) output_.releaseChannel(id_);
  }
  AudioChannel(const AudioChannel&) = delete;
  AudioChannel& operator=(const AudioChannel&) = delete;

  int id() const { return id_; }
  void play(std::shared_ptr<const AudioClip> clip) {
    if (id_ >= 0) output_.play(id_, std::move(clip));
  }
  void stop() {
    if (id_ >= 0) output_.stop(id_);
  }
  bool isPlaying() const { return id_ >= 0 && output_.isPlaying(id_); }

 private:
  AudioOutput& output_;
  int id_;
};

}  // namespace mesarion::engine
