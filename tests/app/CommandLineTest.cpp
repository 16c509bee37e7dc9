#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace mesarion::app {
namespace {

Options parseOk(const std::vector<std::string>& args) {
  auto r = parseCommandLine(args);
  if (auto* exit = std::get_if<ExitNow>(&r)) {
    ADD_FAILURE() << "exited with " << exit->status << ": " << exit->message;
    return {};
  }
  return std::get<Options>(r);
}

TEST(CommandLine, DefaultsSuitAClassroom) {
  const Options o = parseOk({});
  EXPECT_EQ(o.scene, 0);
  EXPECT_EQ(o.fps, 60);
  EXPECT_EQ(o.tuioPort, 3333);
  EXPECT_EQ(o.tuioListen, "127.0.0.1");
  EXPECT_FALSE(o.headless);
  EXPECT_FALSE(o.seconds.has_value());
  EXPECT_TRUE(o.virtualTable);
}

TEST(CommandLine, ReadsEveryOption) {
  const Options o = parseOk({"--scene", "3", "--headless", "--seconds", "2.5", "--fps", "30", "--data-dir", "/x",
                             "--screenshot", "a.png", "--screenshot-at", "6", "--mute", "--log-level", "warning",
                             "--level", "4", "--tuio-port", "4444", "--tuio-listen", "0.0.0.0"});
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

class BadCommandLine : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(BadCommandLine, ExitsWithStatusTwoAndOneClearLine) {
  auto r = parseCommandLine(GetParam());
  ASSERT_TRUE(std::holds_alternative<ExitNow>(r));
  const auto& exit = std::get<ExitNow>(r);
  EXPECT_EQ(exit.status, 2);
  EXPECT_EQ(exit.message.rfind("mesarion: ", 0), 0U) << exit.message;
  // A limit is said as a person reads it, not in hundreds of digits.
  EXPECT_LT(exit.message.substr(0, exit.message.find('\n')).size(), 120U) << exit.message;
}

INSTANTIATE_TEST_SUITE_P(Cases, BadCommandLine,
                         ::testing::Values(std::vector<std::string>{"--fps", "0"},
                                           std::vector<std::string>{"--fps", "sesenta"},
                                           std::vector<std::string>{"--scene", "-1"},
                                           std::vector<std::string>{"--seconds", "0"},
                                           std::vector<std::string>{"--seconds", "-1"},
                                           std::vector<std::string>{"--seconds", "nan"},
                                           std::vector<std::string>{"--seconds", "inf"},
                                           std::vector<std::string>{"--seconds", "-inf"},
                                           std::vector<std::string>{"--seconds", "1e999"},
                                           std::vector<std::string>{"--screenshot", "a.png", "--screenshot-at", "nan"},
                                           std::vector<std::string>{"--data-dir", ""},
                                           std::vector<std::string>{"--log-level", "loud"},
                                           std::vector<std::string>{"--tuio-port", "70000"},
                                           std::vector<std::string>{"--tuio-listen", "mesa.local"},
                                           std::vector<std::string>{"--screenshot-at", "1"},
                                           std::vector<std::string>{"--screenshot", "shot.jpg"},
                                           std::vector<std::string>{"--wav", "a.wav"},
                                           std::vector<std::string>{"--volar"}));

TEST(CommandLine, HelpAndVersionExitZero) {
  for (const char* flag : {"--help", "--version"}) {
    auto r = parseCommandLine({flag});
    ASSERT_TRUE(std::holds_alternative<ExitNow>(r)) << flag;
    EXPECT_EQ(std::get<ExitNow>(r).status, 0) << flag;
  }
  EXPECT_NE(std::get<ExitNow>(parseCommandLine({"--help"})).message.find("--screenshot-at"), std::string::npos);
}

}  // namespace
}  // namespace mesarion::app
