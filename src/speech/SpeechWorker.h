// The process that runs espeak-ng's synthesis for the game. espeak-ng crashes on some
// long clauses, so it never synthesises inside the game: one long-lived worker,
// started from a program (the game's own executable) with `kWorkerOption FD`, takes
// one request at a time over a socket pair. A worker that dies or misses its
// deadline costs that one request; it is killed, reaped, and the next request starts
// a new one.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "common/Result.h"
#include "common/UniqueFd.h"
#include "engine/AudioOutput.h"
#include "speech/Prosody.h"

namespace mesarion::speech {

// The hidden command-line option that turns a program into a speech worker on the
// socket with this descriptor number.
inline constexpr const char* kWorkerOption = "--speech-worker";

// A synthesis's outcome: the clip; no clip when it was stopped on request; or the
// Error saying why it failed.
using SynthesisResult = Result<std::optional<engine::AudioClip>>;
// The call of every synthesis failure, whose detail says what went wrong.
inline constexpr const char* kSynthesizing = "Synthesizing speech";

// A synthesis that failed: nothing to play, with the reason for whoever asked.
inline SynthesisResult synthesisFailed(std::string why) { return Error(kSynthesizing, std::move(why)); }

struct SynthesisRequest {
  std::string text;
  std::string voiceId;
  // espeak-ng's data folder; empty for the installed data.
  std::string voiceData;
  Prosody prosody;
  bool ssml = false;
};

// The worker's side: answers requests on `fd` until the game closes its end, then
// returns the program's exit status. Returns early when a request is malformed.
int runSpeechWorker(int fd);

// The game's side: one worker at a time, started when the first request comes.
// Not for several threads at once; the engine serialises its callers.
class SpeechWorker {
 public:
  explicit SpeechWorker(std::string program);
  // Ends and reaps the worker.
  ~SpeechWorker();
  SpeechWorker(const SpeechWorker&) = delete;
  SpeechWorker& operator=(const SpeechWorker&) = delete;

  // The clip for `request`, at `sampleRate`. No clip when `abort` becomes true (no
  // error then), and an error when the worker cannot start, answers with a failure,
  // dies, answers nonsense or passes `deadline`. A clip longer than `maxSamples` is
  // nonsense.
  SynthesisResult synthesize(const SynthesisRequest& request, int sampleRate, std::size_t maxSamples,
                             std::chrono::milliseconds deadline, const std::atomic<bool>& abort);

  // The program for the next worker started.
  void setProgram(std::string program) { program_ = std::move(program); }

  // The worker's process id; 0 while none runs. Any thread may ask.
  pid_t process() const { return pid_.load(); }

 private:
  std::optional<std::string> start();
  // Kills the worker and waits for it; its wait status.
  int end();

  std::string program_;
  UniqueFd fd_;
  std::atomic<pid_t> pid_{0};
};

}  // namespace mesarion::speech
