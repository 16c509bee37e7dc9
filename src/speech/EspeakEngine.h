// The one owner of espeak-ng's global state in the process. espeak-ng 1.51 cannot be
// started a second time once stopped (its terminate call hangs after a restart), so
// it starts once and stays until the process ends. Any thread may call; every call
// into espeak-ng is serialised by one lock.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "engine/AudioOutput.h"
#include "speech/VoiceCatalog.h"

namespace mesarion::speech {

// espeak-ng's own scales for one request.
struct Prosody {
  int wordsPerMinute = 175;
  int pitch = 50;    // 0..100
  int volume = 100;  // 0..200
};

class EspeakEngine {
 public:
  static EspeakEngine& instance();

  EspeakEngine(const EspeakEngine&) = delete;
  EspeakEngine& operator=(const EspeakEngine&) = delete;

  // Starts espeak-ng on the data in `dataPath` (empty: the installed data) unless it
  // runs already. Returns the reason when it cannot speak: no data, or already
  // running on other data. A failed start may be tried again.
  std::optional<std::string> start(const std::string& dataPath);

  int sampleRate() const;
  VoiceCatalog voices() const;

  // Speaks `text` into a clip, waiting on the calling thread, with the voice of this
  // identifier; the synthesis itself runs in a child process. Stops early and returns nothing when `abort` becomes true; returns
  // nothing with `error` set when espeak-ng fails.
  std::optional<engine::AudioClip> synthesize(const std::string& text, const std::string& voiceId,
                                              const Prosody& prosody, bool ssml,
                                              const std::atomic<bool>& abort, std::string* error);

 private:
  EspeakEngine() = default;
  // The synthesis itself, in the process that calls it (the child).
  std::optional<engine::AudioClip> synthesizeHere(const std::string& text, const std::string& voiceId,
                                                  const Prosody& prosody, bool ssml, std::string* error);

  mutable std::mutex mutex_;
  bool running_ = false;
  std::string dataPath_;
  int sampleRate_ = 0;
  VoiceCatalog voices_;
};

}  // namespace mesarion::speech
