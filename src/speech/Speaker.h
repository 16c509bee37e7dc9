// The text-to-speech engine as the game uses it: pick a voice by culture or by name,
// speak through an audio source, estimate the speaking time. Scene scripts call it on
// the main thread; implementations say where else they may be called.
#pragma once

#include <optional>
#include <string>

#include "speech/Voice.h"

namespace mesarion::engine {
class AudioSource;
}

namespace mesarion::speech {

class Speaker {
 public:
  virtual ~Speaker() = default;
  Speaker() = default;
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // The index-th voice for a culture ("es", "mx"), else for the fallback culture, else none.
  virtual std::optional<Voice> getVoiceForCulture(const std::string& culture, int index,
                                                  const std::string& fallbackCulture, bool fuzzy) = 0;
  // The voice with this name, or one whose name contains it when not exact; else none.
  virtual std::optional<Voice> getVoiceForName(const std::string& name, bool exact) = 0;

  // Returns at once; the speech plays later through `source` (or is written to
  // `outputFile` as WAV when that is not empty, and then nothing plays). With
  // speakImmediately, the speech replaces whatever plays or waits on that source.
  // Rate, pitch and volume 1 are the voice's normal values. With markup, a text
  // that is markup is read as SSML. No voice: the speaker's default voice.
  virtual void speak(const std::string& text, engine::AudioSource* source, const std::optional<Voice>& voice,
                     bool speakImmediately, float rate, float pitch, float volume, const std::string& outputFile,
                     bool markup) = 0;

  // Seconds the text takes to say at this rate, for this many words per minute,
  // scaled by timeFactor.
  virtual float estimateSeconds(const std::string& text, float rate, float wordsPerMinute, float timeFactor) = 0;
};

}  // namespace mesarion::speech
