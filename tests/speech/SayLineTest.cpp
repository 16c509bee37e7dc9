#include "speech/SayLine.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "RecordingAudioOutput.h"
#include "common/Log.h"
#include "common/UniqueFd.h"
#include "speech/EspeakEngine.h"
#include "speech/SpeechWorker.h"
#include "speech/WavFile.h"
#include "support/TempDir.h"

extern char** environ;

namespace mesarion::speech {
namespace {

class SayLineTest : public ::testing::Test {
 protected:
  testing::RecordingAudioOutput out;
  testing::TempDir dir;
};

TEST_F(SayLineTest, WritesTheLineToWavAndPlaysNothing) {
  const auto path = dir / "hola.wav";
  EXPECT_EQ(sayLine("Hola, ¿cómo estás?", path.string(), out), 0);
  const auto clip = readWav(path);
  EXPECT_GT(clip.seconds(), 0.5);
  EXPECT_TRUE(std::any_of(clip.samples.begin(), clip.samples.end(), [](auto s) { return std::abs(s) > 1000; }));
  EXPECT_TRUE(out.plays().empty());
}

TEST_F(SayLineTest, PlaysTheLineAndReturnsOnceItHasPlayed) {
  EXPECT_EQ(sayLine("Sí", "", out), 0);
  const auto plays = out.plays();
  ASSERT_EQ(plays.size(), 1U);
  EXPECT_GT(plays.front().clip->seconds(), 0.1);
  // When sayLine() returns, the clip has ended and its channel has been given back exactly once.
  EXPECT_FALSE(out.isPlaying(plays.front().channel));
  EXPECT_EQ(out.released(), std::vector<int>{plays.front().channel});
}

TEST_F(SayLineTest, UnwritableFileFailsWithAWarning) {
  engine::log::Capture log;
  // The test creates no directory "no", so the file has nowhere to go.
  EXPECT_EQ(sayLine("Hola", (dir / "no" / "hola.wav").string(), out), 1);
  EXPECT_TRUE(log.contains(engine::LogLevel::Warning, "Cannot write the speech"));
}

TEST_F(SayLineTest, EmptyLineSaysNothingAndSucceeds) {
  EXPECT_EQ(sayLine("  ", (dir / "nada.wav").string(), out), 0);
  EXPECT_EQ(sayLine("", "", out), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "nada.wav"));
  EXPECT_TRUE(out.plays().empty());
}

bool audible(const engine::AudioClip& clip) {
  return clip.seconds() > 0.2 &&
         std::any_of(clip.samples.begin(), clip.samples.end(), [](auto s) { return std::abs(s) > 1000; });
}

TEST_F(SayLineTest, FileIsWrittenWithoutTheSpeechWorker) {
  EspeakEngine& engine = EspeakEngine::instance();
  // A worker left by an earlier test in this process would hide one started here.
  if (engine.workerProcess() != 0) GTEST_SKIP() << "a speech worker already runs in this process";
  // A worker could not start at all: the file comes from this process or not at all.
  engine.setWorkerProgram("/nonexistent/mesarion");
  const auto path = dir / "sin-trabajador.wav";
  const int status = writeLine("¿Cuántas patas tiene un perro?", path.string());
  engine.setWorkerProgram(SPEECH_TEST_WORKER);
  ASSERT_EQ(status, 0);
  EXPECT_TRUE(audible(readWav(path)));
  EXPECT_EQ(engine.workerProcess(), 0);
}

// libpulse reads the client settings named by PULSE_CLIENTCONFIG when anything starts
// to talk to the sound server; an inotify watch on that file sees every open.
class SoundServerWatch {
 public:
  explicit SoundServerWatch(const std::filesystem::path& settings)
      : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), settings_(settings.string()) {
    std::ofstream(settings) << "autospawn = no\n";
    if (!fd_.valid() || inotify_add_watch(fd_.get(), settings_.c_str(), IN_OPEN) < 0)
      throw std::runtime_error("inotify");
    const char* before = std::getenv("PULSE_CLIENTCONFIG");
    if (before != nullptr) before_ = before;
    setenv("PULSE_CLIENTCONFIG", settings_.c_str(), 1);
  }
  ~SoundServerWatch() {
    if (before_.empty()) {
      unsetenv("PULSE_CLIENTCONFIG");
    } else {
      setenv("PULSE_CLIENTCONFIG", before_.c_str(), 1);
    }
  }
  SoundServerWatch(const SoundServerWatch&) = delete;
  SoundServerWatch& operator=(const SoundServerWatch&) = delete;

  // How many times the settings were opened since the watch began.
  int opens() const {
    int count = 0;
    std::array<char, 4096> buffer{};
    ssize_t n = 0;
    while ((n = read(fd_.get(), buffer.data(), buffer.size())) > 0) {
      for (ssize_t at = 0; at < n;) {
        inotify_event event{};
        std::memcpy(&event, buffer.data() + at, sizeof event);
        if ((event.mask & IN_OPEN) != 0) ++count;
        at += static_cast<ssize_t>(sizeof event + event.len);
      }
    }
    return count;
  }

 private:
  UniqueFd fd_;
  std::string settings_;
  std::string before_;
};

// Runs a program to its end with this process's environment; its exit status.
int runToEnd(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Speech never plays through espeak-ng's own output, so no process of the game asks the
// sound server for anything on its behalf: not the command writing a file, not the game's
// worker.
TEST_F(SayLineTest, SpeechOpensNoSoundServer) {
  SoundServerWatch watch(dir / "client.conf");
  const auto path = dir / "hola.wav";
  ASSERT_EQ(runToEnd({MESARION_PROGRAM, "--say", "Hola", "--wav", path.string(), "--data-dir", dir.path().string()}),
            0);
  EXPECT_TRUE(audible(readWav(path)));
  EXPECT_EQ(watch.opens(), 0) << "mesarion --say --wav";

  SpeechWorker worker(MESARION_PROGRAM);
  EspeakEngine& engine = EspeakEngine::instance();
  ASSERT_FALSE(engine.start({}).has_value());
  const std::atomic<bool> never{false};
  const SynthesisRequest request{"Perro", engine.voices().forCulture("es", 0, "", true)->identifier, "", {}, false};
  const auto line = worker.synthesize(request, engine.sampleRate(), 1U << 24, std::chrono::seconds(60), never);
  ASSERT_TRUE(line.ok() && *line) << (line.ok() ? "no clip" : line.error().what());
  EXPECT_TRUE(audible(**line));
  EXPECT_EQ(watch.opens(), 0) << "the game's speech worker";
}

}  // namespace
}  // namespace mesarion::speech
