// Sound through SDL2_mixer. Owns the opened audio device and, per acquired channel,
// one mixer channel with the converted clip it plays. Thread-safe: clips start from
// any thread (speech finishes on a worker). One instance at a time in a process.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/AudioOutput.h"

namespace mesarion::engine {

class SdlMixerAudioOutput final : public AudioOutput {
  struct Key {};

 public:
  // The device's own format, which every clip is converted to.
  struct DeviceFormat {
    int rate = 0;
    std::uint16_t format = 0;  // an SDL_AudioFormat
    int channels = 0;
  };

  // The output for the game: silent with `mute`; silent with one warning in the log
  // when SDL audio cannot start or no device opens. Never throws.
  static std::unique_ptr<AudioOutput> openAudio(bool mute);

  SdlMixerAudioOutput(Key, DeviceFormat device);
  ~SdlMixerAudioOutput() override;
  SdlMixerAudioOutput(const SdlMixerAudioOutput&) = delete;
  SdlMixerAudioOutput& operator=(const SdlMixerAudioOutput&) = delete;

  int acquireChannel() override;
  // The clip playing there may finish; the mixer channel is reused once it is quiet.
  void releaseChannel(int channel) override;
  void play(int channel, std::shared_ptr<const AudioClip> clip) override;
  void stop(int channel) override;
  bool isPlaying(int channel) const override;

  const DeviceFormat& device() const { return device_; }

 private:
  struct Slot;

  bool valid(int channel) const;
  bool grow();

  DeviceFormat device_;
  mutable std::mutex mutex_;
  std::vector<Slot> slots_;
};

}  // namespace mesarion::engine
