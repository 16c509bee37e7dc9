#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace mesarion::app {
namespace {

// An unexpected exit is recorded as a failure with its status and message, and default options are
// returned so that the calling test can run on. The fatal form of the macro cannot be used in a
// function that returns a value.
Options parseOk(const std::vector<std::string>& args) {
  auto r = parseCommandLine(args);
  if (auto* exit = std::get_if<ExitNow>(&r)) {
    ADD_FAILURE() << "exited with " << exit->status << ": " << exit->message;
    return {};
  }
  return std::get<Options>(r);
}

// An empty argument list must leave the built-in values in place. The listening address is the
// loopback one, so another machine's tracker is heard only after the address is changed.
TEST(CommandLine, DefaultsSuitAClassroom) {
  const Options o = parseOk({});
  EXPECT_EQ(o.scene, 0);
  EXPECT_EQ(o.fps, 60);
  EXPECT_EQ(o.tuioPort, 3333);
  EXPECT_EQ(o.tuioListen, "127.0.0.1");
  EXPECT_FALSE(o.headless);
  // No time limit is an empty optional, not zero; zero given on the command line is refused, as
  // the bad cases below show.
  EXPECT_FALSE(o.seconds.has_value());
  EXPECT_TRUE(o.virtualTable);
}

TEST(CommandLine, ReadsEveryOption) {
  const Options o = parseOk(
      {"--scene",      "3",     "--headless",      "--seconds", "2.5",    "--fps",       "30",      "--data-dir", "/x",
       "--screenshot", "a.png", "--screenshot-at", "6",         "--mute", "--log-level", "warning", "--level",    "4",
       "--tuio-port",  "4444",  "--tuio-listen",   "0.0.0.0"});
  EXPECT_EQ(o.scene, 3);
  EXPECT_TRUE(o.headless);
  EXPECT_DOUBLE_EQ(*o.seconds, 2.5);
  EXPECT_EQ(o.fps, 30);
  EXPECT_EQ(o.dataDir, "/x");
  EXPECT_EQ(o.screenshot, "a.png");
  EXPECT_DOUBLE_EQ(o.screenshotAt, 6.0);
  EXPECT_TRUE(o.mute);
  EXPECT_EQ(o.logLevel, engine::LogLevel::Warning);
  EXPECT_EQ(o.level, 4);
  EXPECT_EQ(o.tuioPort, 4444);
  EXPECT_EQ(o.tuioListen, "0.0.0.0");
}

// An empty device means that no camera was asked for, which differs from asking for one without
// naming it.
struct CameraCase {
  std::vector<std::string> args;
  std::optional<std::string> device;
};

class CameraOption : public ::testing::TestWithParam<CameraCase> {};

TEST_P(CameraOption, NamesTheDeviceOrTakesTheFirstCamera) {
  const Options o = parseOk(GetParam().args);
  EXPECT_EQ(o.camera, GetParam().device);
}

INSTANTIATE_TEST_SUITE_P(Cases, CameraOption,
                         ::testing::Values(CameraCase{{}, std::nullopt}, CameraCase{{"--camera"}, "/dev/video0"},
                                           CameraCase{{"--camera", "--headless"}, "/dev/video0"},
                                           CameraCase{{"--camera", "/dev/video2"}, "/dev/video2"},
                                           CameraCase{{"--headless", "--camera", "/dev/video2", "--mute"},
                                                      "/dev/video2"}));

class BadCommandLine : public ::testing::TestWithParam<std::vector<std::string>> {};

// Each row must be refused with status 2 and a message that starts with the program's name. The
// test does not check which reason was given, so a row refused for the wrong reason would still
// pass.
TEST_P(BadCommandLine, ExitsWithStatusTwoAndOneClearLine) {
  auto r = parseCommandLine(GetParam());
  ASSERT_TRUE(std::holds_alternative<ExitNow>(r));
  const auto& exit = std::get<ExitNow>(r);
  EXPECT_EQ(exit.status, 2);
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // test.
  EXPECT_EQ(exit.message.rfind("mesarion: ", 0), 0U) << exit.message;
  // A limit is said as a person reads it, not in hundreds of digits.
  EXPECT_LT(exit.message.substr(0, exit.message.find('\n')).size(), 120U) << exit.message;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadCommandLine,
    ::testing::Values(
        std::vector<std::string>{"--fps", "0"}, std::vector<std::string>{"--fps", "sesenta"},
        std::vector<std::string>{"--scene", "-1"}, std::vector<std::string>{"--seconds", "0"},
        std::vector<std::string>{"--seconds", "-1"}, std::vector<std::string>{"--seconds", "nan"},
        std::vector<std::string>{"--seconds", "inf"}, std::vector<std::string>{"--seconds", "-inf"},
        std::vector<std::string>{"--seconds", "1e999"},
        std::vector<std::string>{"--screenshot", "a.png", "--screenshot-at", "nan"},
        std::vector<std::string>{"--data-dir", ""}, std::vector<std::string>{"--log-level", "loud"},
        std::vector<std::string>{"--tuio-port", "70000"}, std::vector<std::string>{"--tuio-listen", "mesa.local"},
        std::vector<std::string>{"--screenshot-at", "1"}, std::vector<std::string>{"--screenshot", "shot.jpg"},
        std::vector<std::string>{"--wav", "a.wav"}, std::vector<std::string>{"--profile", "../otro"},
        std::vector<std::string>{"--profile", ".."}, std::vector<std::string>{"--profile", ""},
        std::vector<std::string>{"--volar"}, std::vector<std::string>{"--rotate", "45"},
        std::vector<std::string>{"--voice", "en"}, std::vector<std::string>{"--dwell-speed", "10"},
        std::vector<std::string>{"--dwell-speed", "0"}, std::vector<std::string>{"--dwell-speed", "nan"},
        std::vector<std::string>{"--config", "no-such-file.conf"},
        // Numbers are decimal, and a value out of range is refused.
        std::vector<std::string>{"--tuio-port", "0x10"}, std::vector<std::string>{"--tuio-port", "+42446"},
        std::vector<std::string>{"--dwell-speed", "0x1p1"}, std::vector<std::string>{"--tuio-listen", "0127.0.0.1"},
        std::vector<std::string>{"--level", "99999"}, std::vector<std::string>{"--fps", "0x3c"},
        std::vector<std::string>{"--virtual-figure", "+1,0.5,0.5"},
        std::vector<std::string>{"--virtual-figure", "1,0x1p-1,0.5"}, std::vector<std::string>{"--mute=maybe"},
        std::vector<std::string>{"--camera", "no-such-folder"}));

// What CLI11 itself finds wrong is said in the game's words, naming what was given.
struct RefusedWords {
  std::vector<std::string> args;
  const char* says;
};

class CommandLineWords : public ::testing::TestWithParam<RefusedWords> {};

TEST_P(CommandLineWords, SayWhatWasWrongWithTheWordsGiven) {
  auto r = parseCommandLine(GetParam().args);
  ASSERT_TRUE(std::holds_alternative<ExitNow>(r));
  const auto& exit = std::get<ExitNow>(r);
  EXPECT_EQ(exit.status, 2);
  EXPECT_EQ(exit.message.substr(0, exit.message.find('\n')), std::string("mesarion: ") + GetParam().says);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineWords,
    ::testing::Values(RefusedWords{{"uno"}, "not expected: uno"},
                      // In the order given, not the order they were parsed in.
                      RefusedWords{{"uno", "dos", "--volar"}, "not expected: uno dos --volar"},
                      RefusedWords{{"--wav", "a.wav"}, "--wav: only goes with --say"},
                      RefusedWords{{"--screenshot-at", "1"}, "--screenshot-at: only goes with --screenshot"},
                      RefusedWords{{"--tuio-port", "1", "--tuio-port", "2"}, "--tuio-port: given more than once"},
                      RefusedWords{{"--headless", "--tuio-port"}, "--tuio-port: needs a value"}));

// Spaces and accented letters are kept unchanged in a profile name, while a slash is refused and
// the message must quote the character that was wrong.
TEST(CommandLine, AProfileNameIsKeptAndABadOneIsSaidWhy) {
  EXPECT_EQ(parseOk({"--profile", "José María"}).profile, "José María");
  const auto r = parseCommandLine({"--profile", "a/b"});
  ASSERT_TRUE(std::holds_alternative<ExitNow>(r));
  EXPECT_NE(std::get<ExitNow>(r).message.find("«/»"), std::string::npos) << std::get<ExitNow>(r).message;
}

// Help and version also come back as an exit, but with status 0, so a caller can treat them like
// an error except for the status.
TEST(CommandLine, HelpAndVersionExitZero) {
  for (const char* flag : {"--help", "--version"}) {
    auto r = parseCommandLine({flag});
    ASSERT_TRUE(std::holds_alternative<ExitNow>(r)) << flag;
    EXPECT_EQ(std::get<ExitNow>(r).status, 0) << flag;
  }
  // A sample from the help text: an option left out of it would be hard to find.
  EXPECT_NE(std::get<ExitNow>(parseCommandLine({"--help"})).message.find("--screenshot-at"), std::string::npos);
}

TEST(CommandLine, VersionNamesBothLicences) {
  const std::string version = std::get<ExitNow>(parseCommandLine({"--version"})).message;
  // The space after the name tells this text from an error message, which starts with the name and
  // a colon.
  EXPECT_EQ(version.rfind("mesarion ", 0), 0U) << version;
  EXPECT_NE(version.find("GPL-3.0-or-later"), std::string::npos) << version;
  EXPECT_NE(version.find("CC-BY-SA-4.0"), std::string::npos) << version;
}

TEST(CommandLine, ReadsTheClassroomOptions) {
  const Options o =
      parseOk({"--kiosk", "--rotate", "270", "--mirror-x", "--mirror-y", "--voice", "es-419", "--dwell-speed", "0.5"});
  EXPECT_TRUE(o.kiosk);
  EXPECT_EQ(o.orientation.rotate, 270);
  EXPECT_TRUE(o.orientation.mirrorX);
  EXPECT_TRUE(o.orientation.mirrorY);
  EXPECT_EQ(o.voice, "es-419");
  EXPECT_FLOAT_EQ(o.dwellSpeed, 0.5F);
}

// What the configuration files set stays unless the command line says otherwise.
TEST(CommandLine, KeepsWhatTheFilesSetUnlessTurnedOff) {
  // The virtual table is on by default, so setting it to false here would expose a parser that
  // started from fresh options instead of these.
  Options configured;
  configured.kiosk = true;
  configured.fullscreen = true;
  configured.virtualTable = false;
  configured.orientation.mirrorX = true;
  // Only two of the four settings are turned off. Kiosk and the virtual table are not mentioned,
  // so they must come through as the files left them.
  auto r = parseCommandLine({"--no-fullscreen", "--no-mirror-x"}, configured);
  ASSERT_TRUE(std::holds_alternative<Options>(r));
  const Options& o = std::get<Options>(r);
  EXPECT_TRUE(o.kiosk);
  EXPECT_FALSE(o.fullscreen);
  EXPECT_FALSE(o.virtualTable);
  EXPECT_FALSE(o.orientation.mirrorX);
  // The opposite direction: a plain flag turns on what the files had turned off.
  EXPECT_TRUE(std::get<Options>(parseCommandLine({"--virtual-table"}, configured)).virtualTable);
}

}  // namespace
}  // namespace mesarion::app
