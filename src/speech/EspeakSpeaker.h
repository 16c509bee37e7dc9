// The Spanish voice of the game, on espeak-ng. speak() only queues the request: this
// speaker's one worker thread synthesises it into a clip and hands the clip to the
// audio source's shared channel, so a frame never waits for the synthesiser and a
// source that goes with its scene meanwhile is no danger. Every operation may be
// called from any thread. The audio output behind the sources must outlive the speaker.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "engine/AudioOutput.h"
#include "speech/Speaker.h"

namespace mesarion::speech {

class EspeakSpeaker final : public Speaker {
 public:
  // `voiceData`: a folder with espeak-ng's data; empty for the installed data. Without
  // data or without a Spanish voice it writes one warning and stays silent.
  explicit EspeakSpeaker(const std::string& voiceData = {});
  // Stops at once: the synthesis under way is cut short and queued requests are dropped.
  ~EspeakSpeaker() override;

  bool available() const;
  // The voice used when a request names none: espeak-ng's best Spanish voice.
  std::optional<Voice> defaultVoice() const;

  std::optional<Voice> getVoiceForCulture(const std::string& culture, int index, const std::string& fallbackCulture,
                                          bool fuzzy) override;
  std::optional<Voice> getVoiceForName(const std::string& name, bool exact) override;
  // Speak-immediately drops what is still queued for the same source and cuts short
  // its synthesis under way; otherwise the clip waits until the source is quiet.
  // Empty text, or no source and no output file: nothing happens.
  void speak(const std::string& text, engine::AudioSource* source, const std::optional<Voice>& voice,
             bool speakImmediately, float rate, float pitch, float volume, const std::string& outputFile,
             bool markup) override;
  float estimateSeconds(const std::string& text, float rate, float wordsPerMinute, float timeFactor) override;

  // Synthesises on the worker and waits for the clip: for the command line and tools,
  // never for a frame. Nothing when the speaker is silent or synthesis fails; an empty
  // clip for an empty text.
  std::optional<engine::AudioClip> synthesize(const std::string& text, const std::optional<Voice>& voice, float rate,
                                              float pitch, float volume, bool markup);

  // Waits until every request made so far has been handed over, written or dropped.
  // False when `timeout` passed first.
  bool waitUntilIdle(std::chrono::milliseconds timeout);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace mesarion::speech
