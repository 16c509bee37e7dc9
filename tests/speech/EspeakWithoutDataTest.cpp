// espeak-ng without its data or without a Spanish voice. espeak-ng starts once per
// process, so each case runs in a child process of its own.
#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "RecordingAudioOutput.h"
#include "engine/AudioSource.h"
#include "common/Log.h"
#include "speech/EspeakSpeaker.h"
#include "support/TempDir.h"

namespace mesarion::speech {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Asks espeak-ng for its own default data folder, so the links point at the data the library would
// use. A null answer becomes an empty path, on which the directory listing in
// linkDataWithoutSpanish throws.
std::filesystem::path installedData() {
  espeak_ng_InitializePath(nullptr);
  const char* path = nullptr;
  espeak_Info(&path);
  return path != nullptr ? fs::path(path) : fs::path();
}

// A copy of the installed data, by links, without the Romance languages.
void linkDataWithoutSpanish(const fs::path& from, const fs::path& to) {
  // The lang folder must be a real one: a link to the installed lang would bring the roa folder
  // along with it.
  fs::create_directories(to / "lang");
  for (const auto& entry : fs::directory_iterator(from)) {
    if (entry.path().filename() != "lang") fs::create_symlink(entry.path(), to / entry.path().filename());
  }
  for (const auto& entry : fs::directory_iterator(from / "lang")) {
    if (entry.path().filename() != "roa") fs::create_symlink(entry.path(), to / "lang" / entry.path().filename());
  }
}

// The child process can report only its exit code, so each kind of failure has its own. kNone is
// 0, the code every test here expects.
enum Failure { kNone = 0, kAvailable, kWarnings, kSpoke, kNoEstimate, kNoRetry };

// The speaker on this data must warn once, stay silent and still estimate.
int silentOn(const std::string& voiceData, const std::string& warning) {
  engine::log::Capture log;
  testing::RecordingAudioOutput out;
  {
    EspeakSpeaker speaker(voiceData);
    if (speaker.available()) return kAvailable;
    std::size_t warnings = 0;
    for (const auto& line : log.lines()) warnings += line.level == engine::LogLevel::Warning ? 1 : 0;
    if (warnings != 1 || !log.contains(engine::LogLevel::Warning, warning)) return kWarnings;
    engine::AudioSource source(std::make_shared<engine::AudioChannel>(out, out.acquireChannel()));
    speaker.speak("Hola", &source, speaker.getVoiceForCulture("es", 0, "", true), true, 1.0F, 1.0F, 1.0F, "", true);
    if (!speaker.waitUntilIdle(10s) || !out.plays().empty()) return kSpoke;
    if (speaker.synthesize("Hola", std::nullopt, 1.0F, 1.0F, 1.0F, true)) return kSpoke;
    if (speaker.estimateSeconds("Escucha la pregunta", 1.0F, 175.0F, 0.9F) <= 0.0F) return kNoEstimate;
  }
  return kNone;
}

// Runs `check` in a child process, which exits with its result once its temporary
// files are gone.
template <class Check>
[[noreturn]] void exitWith(Check check) {
  int code = 0;
  {
    testing::TempDir dir;
    code = check(dir);
  }
  // std::exit does not unwind the stack, so the folder needs the inner block to be deleted;
  // declared beside code, it would stay on disk.
  std::exit(code);
}

class EspeakWithoutData : public ::testing::Test {
 protected:
  // The threadsafe style starts the test program afresh for the child instead of only forking, so
  // the child inherits no espeak-ng state or half-copied threads.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(EspeakWithoutData, EmptyDataFolderWarnsOnceAndStaysSilent) {
  EXPECT_EXIT(exitWith([](const testing::TempDir& empty) {
                return silentOn(empty.path().string(), "Speech is off: espeak-ng cannot start");
              }),
              ::testing::ExitedWithCode(kNone), "");
}

TEST_F(EspeakWithoutData, MissingDataFolderWarnsOnceAndStaysSilent) {
  EXPECT_EXIT(exitWith([](const testing::TempDir& dir) {
                // The folder "gone" is never created. A missing folder has a warning of its own,
                // unlike the empty one above.
                return silentOn((dir / "gone").string(), "no espeak-ng data folder");
              }),
              ::testing::ExitedWithCode(kNone), "");
}

TEST_F(EspeakWithoutData, DataWithoutSpanishWarnsOnceAndStaysSilent) {
  EXPECT_EXIT(exitWith([](const testing::TempDir& dir) {
                // The links must be in place before the speaker starts. Here the data itself is
                // present and only the Spanish voice is lacking.
                linkDataWithoutSpanish(installedData(), dir.path());
                return silentOn(dir.path().string(), "espeak-ng has no Spanish voice");
              }),
              ::testing::ExitedWithCode(kNone), "");
}

TEST_F(EspeakWithoutData, FailedStartCanBeTriedAgain) {
  EXPECT_EXIT(exitWith([](const testing::TempDir& empty) {
                // Both starts happen in one child process: the first fails on the empty folder,
                // then a speaker on the default data must still become available. A failure
                // remembered for the whole process would end in kNoRetry. If the first part goes
                // wrong, its own code is passed on.
                const int first = silentOn(empty.path().string(), "cannot start");
                if (first != kNone) return first;
                EspeakSpeaker speaker;
                return speaker.available() ? static_cast<int>(kNone) : static_cast<int>(kNoRetry);
              }),
              ::testing::ExitedWithCode(kNone), "");
}

}  // namespace
}  // namespace mesarion::speech
