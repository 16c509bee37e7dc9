// The command line of `mesarion`. Parsing is separate from running so that
// every option and its errors can be tested without starting the game.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/Log.h"
#include "tuio/TableOrientation.h"

namespace mesarion::app {

// A figure put on the virtual table from the start: figure N at table position (x, y).
struct VirtualFigure {
  int figure = 0;
  float x = 0;
  float y = 0;
};

inline constexpr const char* kCameraDefaultDevice = "/dev/video0";

// How the program ends: done, could not start, or a bad option (wherever it was found).
inline constexpr int kExitDone = 0;
inline constexpr int kExitCannotStart = 1;
inline constexpr int kBadOption = 2;

struct Options {
  int scene = 0;
  bool headless = false;
  std::optional<double> seconds;
  int fps = 60;
  std::string dataDir;
  // The profile to play; empty: the only one there is, or the profile screen's choice.
  std::string profile;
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
  std::vector<VirtualFigure> virtualFigures;
  // A camera over a desk as the table: the device, kCameraDefaultDevice when none is named.
  std::optional<std::string> camera;
  // A classroom's set-up, from the configuration files or the command line.
  bool kiosk = false;
  std::string voice = "es";  // the culture of the game's own lines: "es" or "es-419"
  float dwellSpeed = 1.0F;   // scales every bar's fill speed
  tuio::TableOrientation orientation;
  // The school's server and this table's key; both empty: no school, nothing sent anywhere.
  std::string school;
  std::string schoolKey;
  // One more configuration file, read after the system's and the user's.
  std::string configFile;
  // What the configuration files said was wrong, one line each, for the log.
  std::vector<std::string> configurationProblems;
  // Not for people: the game starts itself with this to run its speech worker on
  // the socket with this descriptor.
  std::optional<int> speechWorker;
};

// "N,X,Y" with N from 1 to 9 and X, Y from 0 to 1, in decimal; none when the text is not that.
std::optional<VirtualFigure> parseVirtualFigure(const std::string& text);

// What the command line asks for: run with options, or exit at once with a
// status after printing `message` (help, version, or one error line).
struct ExitNow {
  int status;
  std::string message;
};

// The command line over `start` (what the configuration files set): an option given
// here wins, one not given keeps the configured value.
std::variant<Options, ExitNow> parseCommandLine(const std::vector<std::string>& args, Options start = {});

// The value of `--config FILE` (or `--config=FILE`) if the command line has one, read
// before the configuration files are.
std::string configFileOption(const std::vector<std::string>& args);

}  // namespace mesarion::app
