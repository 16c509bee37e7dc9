#include "speech/SayLine.h"

#include <chrono>
#include <memory>
#include <thread>

#include "engine/AudioOutput.h"
#include "common/Log.h"
#include "speech/EspeakEngine.h"
#include "speech/EspeakSpeaker.h"
#include "speech/SpeechText.h"
#include "speech/WavFile.h"

namespace mesarion::speech {

namespace {

constexpr const char* kCulture = "es";
// Playback is awaited for the clip's length and this much more, so a device that
// never reports the end cannot hold the command line forever.
constexpr auto kPlaybackMargin = std::chrono::seconds(3);
constexpr auto kPollInterval = std::chrono::milliseconds(10);

int writeClip(const std::string& wavPath, const engine::AudioClip& clip) {
  try {
    writeWav(wavPath, clip);
  } catch (const WavError& e) {
    engine::log::warning(std::string("Cannot write the speech: ") + e.what());
    return 1;
  }
  engine::log::info("Speech written to " + wavPath);
  return 0;
}

}  // namespace

int writeLine(const std::string& text, const std::string& wavPath) {
  if (isBlank(text)) {
    engine::log::info("Nothing to say");
    return 0;
  }
  EspeakEngine& engine = EspeakEngine::instance();
  if (auto failure = engine.start({})) {
    engine::log::warning("Speech is off: " + *failure);
    return 1;
  }
  const auto voice = engine.voices().forCulture(kCulture, 0, "", true);
  if (!voice) {
    engine::log::warning("Speech is off: espeak-ng has no Spanish voice");
    return 1;
  }
  SynthesisResult clip = engine.synthesizeInThisProcess(text, voice->identifier, Prosody{}, looksLikeMarkup(text), -1);
  if (!clip.ok() || !*clip) {
    engine::log::warning("Speech failed: " + (clip.ok() ? std::string("no clip") : clip.error().detail()));
    return 1;
  }
  return writeClip(wavPath, **clip);
}

int sayLine(const std::string& text, const std::string& wavPath, engine::AudioOutput& out) {
  if (!wavPath.empty()) return writeLine(text, wavPath);
  if (isBlank(text)) {
    engine::log::info("Nothing to say");
    return 0;
  }
  EspeakSpeaker speaker;
  if (!speaker.available()) return 1;
  const auto voice = speaker.getVoiceForCulture(kCulture, 0, "", true);
  auto clip = speaker.synthesize(text, voice, 1.0F, 1.0F, 1.0F, true);
  if (!clip) return 1;

  const auto length =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(clip->seconds()));
  engine::AudioChannel channel(out, out.acquireChannel());
  channel.play(std::make_shared<const engine::AudioClip>(std::move(*clip)));
  const auto deadline = std::chrono::steady_clock::now() + length + kPlaybackMargin;
  while (channel.isPlaying() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kPollInterval);
  }
  channel.stop();
  return 0;
}

}  // namespace mesarion::speech
