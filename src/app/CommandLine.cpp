#include "app/CommandLine.h"

#include <CLI/CLI.hpp>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "speech/SpeechWorker.h"

namespace mesarion::app {

namespace {

constexpr const char* kVersion = "mesarion 0.1.0";

// A finite number above `least` (or from it, when `leastAllowed`). The error names
// the bound as a person would write it: NaN and the infinities are no numbers of time.
CLI::Validator finiteNumber(double least, bool leastAllowed) {
  std::ostringstream bound;
  bound << least;
  const std::string limit = (leastAllowed ? "at least " : "greater than ") + bound.str();
  return CLI::Validator(
      [least, leastAllowed, limit](std::string& text) -> std::string {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        if (text.empty() || end == nullptr || *end != '\0') return "expected a number, not '" + text + "'";
        if (!std::isfinite(value)) return "expected a finite number " + limit + ", not '" + text + "'";
        if (leastAllowed ? value < least : value <= least) return "expected a number " + limit + ", not " + text;
        return {};
      },
      "NUMBER " + std::string(leastAllowed ? ">= " : "> ") + bound.str());
}

}  // namespace

std::optional<VirtualFigure> parseVirtualFigure(const std::string& text) {
  VirtualFigure f;
  char comma1 = 0;
  char comma2 = 0;
  std::istringstream in(text);
  in >> f.figure >> comma1 >> f.x >> comma2 >> f.y;
  if (!in || comma1 != ',' || comma2 != ',' || !(in >> std::ws).eof()) return std::nullopt;
  const bool inRange = f.figure >= 1 && f.figure <= 9 && f.x >= 0 && f.x <= 1 && f.y >= 0 && f.y <= 1;
  return inRange ? std::optional<VirtualFigure>(f) : std::nullopt;
}

std::variant<Options, ExitNow> parseCommandLine(const std::vector<std::string>& args) {
  Options o;
  CLI::App cli{"Mesarion: a Spanish-language educational game for a tangible table.", "mesarion"};
  cli.set_version_flag("--version", kVersion);
  cli.option_defaults()->always_capture_default();

  cli.add_option("--scene", o.scene, "Index of the first scene")->check(CLI::Range(0, INT_MAX));
  cli.add_flag("--headless", o.headless, "No window and no sound");
  cli.add_option("--seconds", o.seconds, "Stop after S seconds of game time")->check(finiteNumber(0, false));
  cli.add_option("--fps", o.fps, "Frames per second, paced in real time")->check(CLI::Range(1, 1000));
  auto* dataDir = cli.add_option("--data-dir", o.dataDir, "Writable folder for progress and settings (the log goes there too)");
  cli.add_option("--assets", o.assetsDir, "Folder of the game's assets")->check(CLI::ExistingDirectory);
  auto* shot = cli.add_option("--screenshot", o.screenshot, "Render one frame off-screen into FILE.png and exit");
  cli.add_option("--screenshot-at", o.screenshotAt, "Game time in seconds of the --screenshot frame")
      ->check(finiteNumber(0, true))
      ->needs(shot);
  cli.add_flag("--fullscreen", o.fullscreen, "Start in full screen (F11 toggles)");
  cli.add_flag("--mute", o.mute, "No sound");
  std::string logLevel = "info";
  cli.add_option("--log-level", logLevel, "Least level shown on the terminal")
      ->check(CLI::IsMember({"debug", "info", "warning", "error"}));
  cli.add_option("--level", o.level, "Store the level to play before the first scene starts")
      ->check(CLI::Range(1, INT_MAX));
  auto* say = cli.add_option("--say", o.say, "Speak one line with the Spanish voice and exit");
  cli.add_option("--wav", o.wav, "With --say: write the speech to this WAV file instead")->needs(say);
  cli.add_option("--tuio-port", o.tuioPort, "UDP port of the TUIO tracker")->check(CLI::Range(1, 65535));
  cli.add_option("--tuio-listen", o.tuioListen,
                 "Address to receive TUIO on; 0.0.0.0 accepts a tracker on another machine")
      ->check(CLI::ValidIPV4);
  cli.add_flag("!--no-virtual-table", o.virtualTable, "Start without the mouse-driven virtual table (F2 toggles)");
  std::vector<std::string> virtualFigures;
  cli.add_option("--virtual-figure", virtualFigures,
                 "Put figure N on the virtual table at X,Y (0 to 1, y down) from the start, also with "
                 "--headless, as if dragged there; may be repeated")
      ->type_name("N,X,Y")
      ->check([](const std::string& text) {
        return parseVirtualFigure(text) ? std::string() : "expected N,X,Y with N from 1 to 9 and X, Y from 0 to 1";
      });

  // No group: left out of --help.
  cli.add_option(speech::kWorkerOption, o.speechWorker)->check(CLI::Range(0, INT_MAX))->group("");

  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    cli.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    return ExitNow{0, cli.help()};
  } catch (const CLI::CallForVersion&) {
    return ExitNow{0, kVersion};
  } catch (const CLI::ParseError& e) {
    return ExitNow{2, std::string("mesarion: ") + e.what() + "\nTry 'mesarion --help' for more information."};
  }
  if (dataDir->count() > 0 && o.dataDir.empty()) {
    return ExitNow{2, "mesarion: --data-dir needs a folder name; an empty one would use the player's own folder"};
  }
  for (const std::string& text : virtualFigures) o.virtualFigures.push_back(*parseVirtualFigure(text));
  o.logLevel = logLevel == "error"     ? engine::LogLevel::Error
               : logLevel == "warning" ? engine::LogLevel::Warning
               : logLevel == "debug"   ? engine::LogLevel::Debug
                                       : engine::LogLevel::Info;
  if (!o.screenshot.empty() &&
      (o.screenshot.size() < 5 || o.screenshot.compare(o.screenshot.size() - 4, 4, ".png") != 0)) {
    return ExitNow{2, "mesarion: --screenshot needs a file name ending in .png"};
  }
  return o;
}

}  // namespace mesarion::app
