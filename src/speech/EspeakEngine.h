// The one owner of espeak-ng's global state in the process. espeak-ng 1.51 cannot be
// started a second time once stopped (its terminate call hangs after a restart), so
// it starts once and stays until the process ends. Any thread may call; every call
// into espeak-ng is serialised by one lock. The game's process only lists voices:
// its synthesis runs in the speech worker. espeak-ng's own sound output is never
// used (clips go to the game's audio or to a file), so it opens no sound device.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/AudioOutput.h"
#include "speech/Prosody.h"
#include "speech/SpeechWorker.h"
#include "speech/VoiceCatalog.h"

namespace mesarion::speech {

// How long the worker may take for a text: starting itself and espeak-ng, then this
// much for every piece of at most kSynthesisPieceBytes. A long sentence takes well
// under a second; only a hung worker comes near.
inline constexpr std::chrono::milliseconds kWorkerStartAllowance{10'000};
inline constexpr std::chrono::milliseconds kDeadlinePerPiece{5'000};
inline constexpr std::size_t kSynthesisPieceBytes = 400;
std::chrono::milliseconds synthesisDeadline(const std::string& text);

class EspeakEngine {
 public:
  static EspeakEngine& instance();

  EspeakEngine(const EspeakEngine&) = delete;
  EspeakEngine& operator=(const EspeakEngine&) = delete;

  // Starts espeak-ng on the data in `voiceData` (empty: the installed data) unless it
  // runs already. Returns the reason when it cannot speak: no data, or already
  // running on other data. A failed start may be tried again.
  std::optional<std::string> start(const std::string& voiceData);

  // The program started as the speech worker, with the hidden worker option: the
  // game's own executable. Takes effect for the next worker started.
  void setWorkerProgram(const std::string& program);
  // The worker's process id; 0 while none runs.
  pid_t workerProcess() const;

  int sampleRate() const;
  VoiceCatalog voices() const;

  // Speaks `text` into a clip, waiting on the calling thread, with the voice of this
  // identifier; the synthesis itself runs in the speech worker. Stops early with no
  // clip when `abort` becomes true; an error when espeak-ng fails, its worker dies
  // or misses the deadline.
  SynthesisResult synthesize(const std::string& text, const std::string& voiceId, const Prosody& prosody, bool ssml,
                             const std::atomic<bool>& abort);

  // The synthesis itself, in the process that calls it: the speech worker, and the
  // command line writing one file, which has no game to keep alive. Gives up, with no clip and no error, once `watchFd`
  // (when not -1) is closed at its other end.
  SynthesisResult synthesizeInThisProcess(const std::string& text, const std::string& voiceId, const Prosody& prosody,
                                          bool ssml, int watchFd);

 private:
  EspeakEngine();
  ~EspeakEngine();

  mutable std::mutex mutex_;
  bool running_ = false;
  std::string voiceData_;
  int sampleRate_ = 0;
  VoiceCatalog voices_;
  // The voice espeak-ng has loaded in this process (the worker's); none until one is
  // set, and none again once markup may have changed it.
  std::optional<std::string> voiceLoaded_;
  const std::unique_ptr<SpeechWorker> worker_;
};

}  // namespace mesarion::speech
