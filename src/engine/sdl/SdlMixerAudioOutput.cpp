#include "engine/sdl/SdlMixerAudioOutput.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "common/Log.h"

namespace mesarion::engine {

namespace {

// Speech is 22050 Hz mono; the device may choose another rate or channel count.
constexpr int kWantedRate = 22050;
constexpr int kWantedChannels = 1;
constexpr int kChunkFrames = 1024;
constexpr int kInitialChannels = 8;
constexpr int kGrowBy = 8;
constexpr int kMaxChannels = 64;
constexpr int kMaxClipChannels = 8;
constexpr int kMinClipRate = 1000;
constexpr int kMaxClipRate = 384000;

struct StreamDeleter {
  void operator()(SDL_AudioStream* s) const { SDL_FreeAudioStream(s); }
};
using Stream = std::unique_ptr<SDL_AudioStream, StreamDeleter>;

// A clip in the device's format and the mixer chunk that points into it. The mixer
// reads the bytes until its channel is halted or finishes, so a Playing is freed only
// after Mix_HaltChannel on its channel, or once the channel is quiet. Nothing is freed
// from the mixer's finished callback, which runs under the mixer's own lock.
struct Playing {
  std::vector<Uint8> pcm;
  Mix_Chunk chunk{};
};

}  // namespace

struct SdlMixerAudioOutput::Slot {
  bool acquired = false;
  std::unique_ptr<Playing> playing;
};

std::unique_ptr<AudioOutput> SdlMixerAudioOutput::openAudio(bool mute) {
  if (mute) {
    log::info("Sound is off");
    return std::make_unique<SilentAudioOutput>();
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log::warning(std::string("No sound: SDL audio cannot start: ") + SDL_GetError());
    return std::make_unique<SilentAudioOutput>();
  }
  if (Mix_OpenAudioDevice(kWantedRate, AUDIO_S16SYS, kWantedChannels, kChunkFrames, nullptr,
                          SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE) != 0) {
    log::warning(std::string("No sound: the audio device cannot open: ") + Mix_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return std::make_unique<SilentAudioOutput>();
  }
  DeviceFormat device;
  Uint16 format = 0;
  if (Mix_QuerySpec(&device.rate, &format, &device.channels) == 0 || device.rate <= 0 || device.channels <= 0) {
    log::warning(std::string("No sound: the audio device reports no format: ") + Mix_GetError());
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return std::make_unique<SilentAudioOutput>();
  }
  device.format = format;
  return std::make_unique<SdlMixerAudioOutput>(Key{}, device);
}

SdlMixerAudioOutput::SdlMixerAudioOutput(Key, DeviceFormat device) : device_(device) {
  const int allocated = Mix_AllocateChannels(kInitialChannels);
  slots_.resize(static_cast<std::size_t>(allocated > 0 ? allocated : 0));
}

SdlMixerAudioOutput::~SdlMixerAudioOutput() {
  {
    std::lock_guard lock(mutex_);
    Mix_HaltChannel(-1);
    slots_.clear();
  }
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlMixerAudioOutput::valid(int channel) const {
  return channel >= 0 && static_cast<std::size_t>(channel) < slots_.size();
}

bool SdlMixerAudioOutput::grow() {
  const int wanted = std::min(static_cast<int>(slots_.size()) + kGrowBy, kMaxChannels);
  if (wanted <= static_cast<int>(slots_.size())) return false;
  const int allocated = Mix_AllocateChannels(wanted);
  if (allocated <= static_cast<int>(slots_.size())) return false;
  slots_.resize(static_cast<std::size_t>(allocated));
  return true;
}

int SdlMixerAudioOutput::acquireChannel() {
  std::lock_guard lock(mutex_);
  auto take = [this](std::size_t i) {
    slots_[i].acquired = true;
    slots_[i].playing.reset();
    return static_cast<int>(i);
  };
  // A released channel whose last clip has ended first, then a new one.
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (!slots_[i].acquired && Mix_Playing(static_cast<int>(i)) == 0) return take(i);
  }
  const std::size_t before = slots_.size();
  if (grow()) return take(before);
  // All channels in use: cut short a clip left behind by a released channel.
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (!slots_[i].acquired) {
      Mix_HaltChannel(static_cast<int>(i));
      return take(i);
    }
  }
  return -1;
}

void SdlMixerAudioOutput::releaseChannel(int channel) {
  std::lock_guard lock(mutex_);
  if (valid(channel)) slots_[static_cast<std::size_t>(channel)].acquired = false;
}

void SdlMixerAudioOutput::play(int channel, std::shared_ptr<const AudioClip> clip) {
  if (!clip) {
    stop(channel);
    return;
  }
  if (clip->channels <= 0 || clip->channels > kMaxClipChannels || clip->sampleRate < kMinClipRate ||
      clip->sampleRate > kMaxClipRate) {
    log::warning("Cannot play a clip of " + std::to_string(clip->channels) + " channels at " +
                 std::to_string(clip->sampleRate) + " Hz");
    return;
  }
  // Whole frames only.
  const std::size_t samples = clip->samples.size() - clip->samples.size() % static_cast<std::size_t>(clip->channels);
  const std::size_t bytes = samples * sizeof(std::int16_t);
  if (bytes > static_cast<std::size_t>(INT_MAX)) {
    log::warning("Cannot play a clip that long");
    return;
  }

  // Conversion happens before the lock: it is the slow part and touches no shared state.
  auto next = std::make_unique<Playing>();
  if (clip->sampleRate == device_.rate && clip->channels == device_.channels && device_.format == AUDIO_S16SYS) {
    next->pcm.resize(bytes);
    if (bytes > 0) std::memcpy(next->pcm.data(), clip->samples.data(), bytes);
  } else if (bytes > 0) {
    Stream stream(SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(clip->channels), clip->sampleRate, device_.format,
                                     static_cast<Uint8>(device_.channels), device_.rate));
    if (!stream || SDL_AudioStreamPut(stream.get(), clip->samples.data(), static_cast<int>(bytes)) != 0 ||
        SDL_AudioStreamFlush(stream.get()) != 0) {
      log::warning(std::string("Cannot convert a clip for the audio device: ") + SDL_GetError());
      return;
    }
    const int available = SDL_AudioStreamAvailable(stream.get());
    next->pcm.resize(static_cast<std::size_t>(available > 0 ? available : 0));
    const int got = next->pcm.empty() ? 0 : SDL_AudioStreamGet(stream.get(), next->pcm.data(), available);
    next->pcm.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  }
  next->chunk.allocated = 0;
  next->chunk.abuf = next->pcm.data();
  next->chunk.alen = static_cast<Uint32>(next->pcm.size());
  next->chunk.volume = MIX_MAX_VOLUME;

  std::unique_ptr<Playing> previous;
  std::lock_guard lock(mutex_);
  if (!valid(channel) || !slots_[static_cast<std::size_t>(channel)].acquired) return;
  Slot& slot = slots_[static_cast<std::size_t>(channel)];
  // After the halt the mixer no longer reads the old clip, so it may go.
  Mix_HaltChannel(channel);
  previous = std::move(slot.playing);
  if (next->pcm.empty()) return;
  if (Mix_PlayChannel(channel, &next->chunk, 0) < 0) {
    log::warning(std::string("Cannot play a clip: ") + Mix_GetError());
    return;
  }
  slot.playing = std::move(next);
}

void SdlMixerAudioOutput::stop(int channel) {
  std::unique_ptr<Playing> previous;
  std::lock_guard lock(mutex_);
  if (!valid(channel)) return;
  Mix_HaltChannel(channel);
  previous = std::move(slots_[static_cast<std::size_t>(channel)].playing);
}

bool SdlMixerAudioOutput::isPlaying(int channel) const {
  std::lock_guard lock(mutex_);
  if (!valid(channel) || !slots_[static_cast<std::size_t>(channel)].playing) return false;
  return Mix_Playing(channel) != 0;
}

}  // namespace mesarion::engine
