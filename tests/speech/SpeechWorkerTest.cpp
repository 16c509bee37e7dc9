// The speech worker on its own: a real espeak-ng voice in a process of its own, and
// what happens to a request when that process dies, stops or is not waited for.
#include "speech/SpeechWorker.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <future>
#include <ostream>
#include <string>

#include "WorkerProcess.h"
#include "speech/EspeakEngine.h"

namespace mesarion::speech {
namespace {

using namespace std::chrono_literals;
using testing::bytesRead;
using testing::reaped;
using testing::waitUntilRead;
using testing::waitUntilRunning;

const std::string kFigure = "Perro";
const std::string kQuestion = "¿Cuántas patas tiene un perro?";
const std::string kDescription =
    "Una interfaz tangible es una interfaz de usuario en la cual una persona interactúa con información "
    "digital a través de objetos físicos.";

// Minutes of speech: its synthesis takes long enough to be caught under way.
std::string longText() {
  std::string text;
  for (int i = 0; i < 40; ++i) text += kDescription + " ";
  return text;
}

bool audible(const SynthesisResult& line) {
  if (!line.ok() || !*line || (*line)->samples.empty()) return false;
  const engine::AudioClip& clip = **line;
  double sum = 0.0;
  for (const auto s : clip.samples) sum += static_cast<double>(s) * s;
  return std::sqrt(sum / static_cast<double>(clip.samples.size())) > 300.0;
}

// What a line says went wrong, for the messages of failed checks.
std::string failureOf(const SynthesisResult& line) { return line.ok() ? std::string() : line.error().what(); }

class SpeechWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& engine = EspeakEngine::instance();
    ASSERT_FALSE(engine.start(""));
    const auto voice = engine.voices().forCulture("es", 0, "", true);
    ASSERT_TRUE(voice) << "espeak-ng with a Spanish voice is needed";
    voiceId = voice->identifier;
    sampleRate = engine.sampleRate();
  }

  SynthesisResult speak(SpeechWorker& worker, const std::string& text, std::chrono::milliseconds deadline = 0ms,
                        const std::atomic<bool>* abort = nullptr) {
    const SynthesisRequest request{text, voiceId, "", {}, false};
    return worker.synthesize(request, sampleRate, static_cast<std::size_t>(sampleRate) * 600,
                             deadline.count() > 0 ? deadline : synthesisDeadline(text), abort ? *abort : never);
  }

  std::string voiceId;
  int sampleRate = 0;
  const std::atomic<bool> never{false};
};

// The test programs' worker and the game itself, started with its hidden option.
class WorkerProgram : public SpeechWorkerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(WorkerProgram, SpeaksLineAfterLineInOneProcessThatEndsWithIt) {
  pid_t pid = 0;
  {
    SpeechWorker worker(GetParam());
    const auto first = speak(worker, kQuestion);
    EXPECT_TRUE(audible(first)) << failureOf(first);
    pid = worker.process();
    ASSERT_NE(pid, 0);
    const auto second = speak(worker, kFigure);
    EXPECT_TRUE(audible(second)) << failureOf(second);
    EXPECT_EQ(worker.process(), pid) << "one worker for every line";
  }
  EXPECT_TRUE(reaped(pid));
}

INSTANTIATE_TEST_SUITE_P(Programs, WorkerProgram, ::testing::Values(SPEECH_TEST_WORKER, MESARION_PROGRAM),
                         [](const auto& p) { return p.index == 0 ? std::string("TestWorker") : std::string("Game"); });

TEST_F(SpeechWorkerTest, WorkerThatCannotStartFailsTheLine) {
  for (const std::string program : {"", "/nonexistent/mesarion"}) {
    SpeechWorker worker(program);
    const auto line = speak(worker, kFigure);
    ASSERT_FALSE(line.ok()) << program;
    EXPECT_FALSE(line.error().detail().empty()) << program;
    EXPECT_EQ(worker.process(), 0) << program;
  }
}

TEST_F(SpeechWorkerTest, ErrorFromEspeakKeepsTheWorker) {
  SpeechWorker worker(SPEECH_TEST_WORKER);
  ASSERT_TRUE(audible(speak(worker, kFigure)));
  const pid_t pid = worker.process();
  const SynthesisRequest unknownVoice{kFigure, "no/such-voice", "", {}, false};
  const auto line = worker.synthesize(unknownVoice, sampleRate, 1U << 24, 10s, never);
  ASSERT_FALSE(line.ok());
  EXPECT_NE(line.error().detail().find("no/such-voice"), std::string::npos) << line.error().what();
  EXPECT_EQ(worker.process(), pid);
  EXPECT_TRUE(audible(speak(worker, kFigure)));
}

// What befalls the worker while it speaks a long text.
struct Interruption {
  const char* name;
  int signal;  // sent to the worker; 0 for none
  bool abort;
  std::chrono::milliseconds deadline;  // 0 for the usual one
  std::string error;                   // part of the reported failure; "" for none
};

void PrintTo(const Interruption& c, std::ostream* os) { *os << c.name; }

class Interrupted : public SpeechWorkerTest, public ::testing::WithParamInterface<Interruption> {};

TEST_P(Interrupted, LineFailsWorkerIsReapedAndTheNextLineIsSpoken) {
  const Interruption& c = GetParam();
  // What befalls the worker must land while it speaks. On a loaded machine the long text
  // can be done before the signal arrives; such an attempt proves nothing and is made again.
  constexpr int kAttempts = 5;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    SpeechWorker worker(SPEECH_TEST_WORKER);
    ASSERT_TRUE(audible(speak(worker, kFigure)));
    const pid_t first = worker.process();

    std::atomic<bool> abort{false};
    const long long before = bytesRead(first);
    auto line = std::async(std::launch::async, [&] { return speak(worker, longText(), c.deadline, &abort); });
    EXPECT_TRUE(waitUntilRead(first, before, longText().size()));
    EXPECT_TRUE(waitUntilRunning(first));
    if (c.signal != 0) kill(first, c.signal);
    if (c.abort) abort = true;
    ASSERT_EQ(line.wait_for(120s), std::future_status::ready);
    const SynthesisResult got = line.get();
    if (got.ok() && *got) continue;
    if (c.error.empty()) {
      EXPECT_TRUE(got.ok()) << "an aborted line is no failure: " << failureOf(got);
    } else {
      ASSERT_FALSE(got.ok());
      EXPECT_NE(got.error().detail().find(c.error), std::string::npos) << got.error().what();
    }
    EXPECT_TRUE(reaped(first));

    const auto next = speak(worker, kQuestion);
    EXPECT_TRUE(audible(next)) << failureOf(next);
    EXPECT_NE(worker.process(), first);
    return;
  }
  FAIL() << "the line was spoken to its end in every one of " << kAttempts << " attempts";
}

INSTANTIATE_TEST_SUITE_P(Worker, Interrupted,
                         ::testing::Values(Interruption{"KilledMidSentence", SIGKILL, false, 0ms, "crashed (signal 9)"},
                                           // A sanitizer's handler turns the fault into an abort, so any signal.
                                           Interruption{"CrashedMidSentence", SIGSEGV, false, 0ms, "crashed (signal "},
                                           // Stopped, it can never answer: only the deadline ends the wait.
                                           Interruption{"PastItsDeadline", SIGSTOP, false, 2s, "missed its deadline"},
                                           Interruption{"Aborted", 0, true, 0ms, ""}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(SpeechWorkerTest, WorkerKilledWhileIdleIsReplacedForTheNextLine) {
  SpeechWorker worker(SPEECH_TEST_WORKER);
  ASSERT_TRUE(audible(speak(worker, kFigure)));
  const pid_t first = worker.process();
  kill(first, SIGKILL);
  // Once it is dead (all its threads: /proc shows a zombie leader while espeak-ng's
  // other thread still holds the socket), its death is noticed before the next line
  // is sent, so that line is not lost.
  siginfo_t info{};
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(first), &info, WEXITED | WNOWAIT), 0);
  const auto line = speak(worker, kQuestion);
  EXPECT_TRUE(audible(line)) << failureOf(line);
  EXPECT_TRUE(reaped(first));
}

// The game killed outright, with its worker idle or in the middle of a long text: the
// worker must not outlive it.
class GameKilled : public SpeechWorkerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(GameKilled, WorkerEndsWithTheGame) {
  const bool midSentence = GetParam();
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  // This test program has no other thread now, so a forked child may go on as "the game".
  const pid_t game = fork();
  ASSERT_GE(game, 0);
  if (game == 0) {
    close(report[0]);
    SpeechWorker worker(SPEECH_TEST_WORKER);
    if (!audible(speak(worker, kFigure))) _exit(1);
    const pid_t pid = worker.process();
    if (write(report[1], &pid, sizeof pid) != sizeof pid) _exit(1);
    if (midSentence) speak(worker, longText());
    pause();
    _exit(0);
  }
  close(report[1]);
  pid_t worker = 0;
  const ssize_t got = read(report[0], &worker, sizeof worker);
  close(report[0]);
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof worker));
  ASSERT_GT(worker, 0);
  // Not our child: its end is watched through a process descriptor.
  const int watch = static_cast<int>(syscall(SYS_pidfd_open, worker, 0));
  ASSERT_GE(watch, 0);
  if (midSentence) {
    EXPECT_TRUE(waitUntilRunning(worker));
  }
  kill(game, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(game, &status, 0), game);
  pollfd p{watch, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 60'000), 1) << "the worker outlived the game";
  close(watch);
}

INSTANTIATE_TEST_SUITE_P(Worker, GameKilled, ::testing::Bool(),
                         [](const auto& p) { return p.param ? std::string("MidSentence") : std::string("Idle"); });

}  // namespace
}  // namespace mesarion::speech
