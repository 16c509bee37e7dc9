// The command line of `mesarion`. Parsing is separate from running so that
// every option and its errors can be tested without starting the game.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/Log.h"

namespace mesarion::app {

struct Options {
  int scene = 0;
  bool headless = false;
  std::optional<double> seconds;
  int fps = 60;
  std::string dataDir;
  std::string assetsDir;
  std::string screenshot;
  double screenshotAt = 0.0;
  bool fullscreen = false;
  bool mute = false;
  engine::LogLevel logLevel = engine::LogLevel::Info;
  std::optional<int> level;
  std::optional<std::string> say;
  std::string wav;
  int tuioPort = 3333;
  std::string tuioListen = "127.0.0.1";
  bool virtualTable = true;
};

// What the command line asks for: run with options, or exit at once with a
// status after printing `message` (help, version, or one error line).
struct ExitNow {
  int status;
  std::string message;
};

std::variant<Options, ExitNow> parseCommandLine(const std::vector<std::string>& args);

}  // namespace mesarion::app
