/*
 * Turns the argument list into Options, or into an ExitNow with a status and a text when the
 * program should stop at once. Parsing begins from the Options handed in, so an earlier value
 * stays unless an argument replaces it. CLI11 does the parsing and the help, and the checks
 * attached to each option reject bad values with a message. What those checks cannot express is
 * tested after the parse. configFileOption() scans the raw arguments by itself, so the
 * configuration file can be known without a full parse.
 */
#include "app/CommandLine.h"

#include <CLI/CLI.hpp>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "data/Profiles.h"
#include "app/Messages.h"
#include "mesarion/Version.h"
#include "speech/SpeechWorker.h"
#include "targets/Fill.h"

namespace mesarion::app {

namespace {

std::string versionText() {
  return std::string("mesarion ") + mesarion::kVersion + "\n" +
         tr("License GPL-3.0-or-later for the code, CC-BY-SA-4.0 for the pictures and the questions.") + "\n" +
         tr("This is free software: you are free to change and redistribute it. There is NO WARRANTY.");
}

// CLI11's own headings, in the user's language too.
void translateHeadings(CLI::App& cli) {
  auto formatter = cli.get_formatter();
  for (const char* heading : {"OPTIONS", "SUBCOMMANDS", "REQUIRED", "POSITIONALS", "Usage"}) {
    formatter->label(heading, tr(heading));
  }
}

// A finite number above `least` (or from it, when `leastAllowed`). The error names
// the bound as a person would write it: NaN and the infinities are no numbers of time.
CLI::Validator finiteNumber(double least, bool leastAllowed) {
  // A stream writes 0 as "0" and 0.5 as "0.5", where std::to_string would give "0.000000". The
  // text serves the error messages and the type shown in the help.
  std::ostringstream bound;
  bound << least;
  const std::string limit = (leastAllowed ? "at least " : "greater than ") + bound.str();
  return CLI::Validator(
      [least, leastAllowed, limit](std::string& text) -> std::string {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        // strtod stops at the first character it cannot use, so "5s" leaves end at the "s" and is
        // refused. An empty text leaves end at the closing zero and needs a test of its own.
        if (text.empty() || end == nullptr || *end != '\0') return "expected a number, not '" + text + "'";
        // strtod accepts "nan" and "inf" as numbers. NaN would also slip past the bound below, as
        // it compares false with everything.
        if (!std::isfinite(value)) return "expected a finite number " + limit + ", not '" + text + "'";
        if (leastAllowed ? value < least : value <= least) return "expected a number " + limit + ", not " + text;
        // For CLI11 an empty text means the value is valid.
        return {};
      },
      "NUMBER " + std::string(leastAllowed ? ">= " : "> ") + bound.str());
}

}  // namespace

// The last one given wins: "--config a.conf --config=b.conf" yields b.conf. Nothing is checked
// here: a final --config without a value is passed over, and without the option the result is
// empty. A bare "--" ends the options, so what follows it is not looked at.
std::string configFileOption(const std::vector<std::string>& args) {
  std::string file;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--") break;
    if (args[i] == "--config" && i + 1 < args.size()) file = args[i + 1];
    // "--config=" is 9 characters long, so the name begins at index 9.
    if (args[i].rfind("--config=", 0) == 0) file = args[i].substr(9);
  }
  return file;
}

// "3,0.5,0.25" gives figure 3 at x 0.5, y 0.25. "3,0.5" runs out of input, "3;0.5;0.25" has the
// wrong separators and "12,0,0" is out of range; each gives nullopt.
std::optional<VirtualFigure> parseVirtualFigure(const std::string& text) {
  VirtualFigure f;
  char comma1 = 0;
  char comma2 = 0;
  std::istringstream in(text);
  in >> f.figure >> comma1 >> f.x >> comma2 >> f.y;
  // Trailing spaces are allowed, other leftovers such as the "x" in "3,0.5,0.25x" are not. The
  // test asks eof() and not the stream's state, because reading spaces at the end of the input may
  // set the fail bit.
  if (!in || comma1 != ',' || comma2 != ',' || !(in >> std::ws).eof()) return std::nullopt;
  const bool inRange = f.figure >= 1 && f.figure <= 9 && f.x >= 0 && f.x <= 1 && f.y >= 0 && f.y <= 1;
  return inRange ? std::optional<VirtualFigure>(f) : std::nullopt;
}

std::variant<Options, ExitNow> parseCommandLine(const std::vector<std::string>& args, Options start) {
  Options o = std::move(start);
  CLI::App cli{tr("Mesarion: a Spanish-language educational game for a tangible table."), "mesarion"};
  translateHeadings(cli);
  // Applies to options added after it, so it has to stay above them. The value a variable holds
  // when its option is added is captured as the default, so the help reflects what came in with
  // start.
  cli.option_defaults()->always_capture_default()->group(tr("Options"));
  cli.set_help_flag("-h,--help", tr("Print this help and exit"))->group(tr("Options"));
  cli.set_version_flag("--version", versionText(), tr("Print the version and the licence and exit"))
      ->group(tr("Options"));
  cli.footer(
      "For the teacher (mesarion preguntas --help, mesarion progreso --help):\n"
      "  mesarion preguntas exportar FILE.csv   write the questions to a spreadsheet file\n"
      "  mesarion preguntas importar FILE.csv   replace them with the teacher's own, for every profile\n"
      "  mesarion progreso --csv FILE --respuestas FILE   every profile's progress and answers");

  cli.add_option("--scene", o.scene, tr("Index of the first scene"))->check(CLI::Range(0, INT_MAX));
  cli.add_flag("--headless", o.headless, tr("No window and no sound"));
  cli.add_option("--seconds", o.seconds, tr("Stop after S seconds of game time"))->check(finiteNumber(0, false));
  cli.add_option("--fps", o.fps, tr("Frames per second, paced in real time"))->check(CLI::Range(1, 1000));
  // The pointer is kept to ask after the parse whether the option was given at all.
  auto* dataDir =
      cli.add_option("--data-dir", o.dataDir, tr("Writable folder for progress and settings (the log goes there too)"));
  cli.add_option("--profile", o.profile,
                 tr("Play as this child's profile (its own progress, money and badges; made on first use)"))
      ->type_name("NAME")
      ->check([](const std::string& name) { return data::profileNameProblem(name); });
  cli.add_option("--assets", o.assetsDir, tr("Folder of the game's assets"))->check(CLI::ExistingDirectory);
  auto* shot = cli.add_option("--screenshot", o.screenshot, tr("Render one frame off-screen into FILE.png and exit"));
  cli.add_option("--screenshot-at", o.screenshotAt, tr("Game time in seconds of the --screenshot frame"))
      ->check(finiteNumber(0, true))
      ->needs(shot);
  // The name after the "!" sets the flag to false, so that an argument can undo a true that came
  // in with start. The other paired flags work the same way.
  cli.add_flag("--fullscreen,!--no-fullscreen", o.fullscreen, tr("Start in full screen (F11 toggles)"))
      ->default_str("");
  cli.add_flag("--mute,!--no-mute", o.mute, tr("No sound"))
      ->default_str("");
  // Read as text, so that the check can compare names, and turned into the enum after the parse.
  std::string logLevel = "info";
  cli.add_option("--log-level", logLevel, tr("Least level shown on the terminal"))
      ->check(CLI::IsMember({"debug", "info", "warning", "error"}));
  cli.add_option("--level", o.level, tr("Store the level to play before the first scene starts"))
      ->check(CLI::Range(1, INT_MAX));
  auto* say = cli.add_option("--say", o.say, tr("Speak one line with the Spanish voice and exit"));
  cli.add_option("--wav", o.wav, tr("With --say: write the speech to this WAV file instead"))->needs(say);
  cli.add_option("--tuio-port", o.tuioPort, tr("UDP port of the TUIO tracker"))->check(CLI::Range(1, 65535));
  cli.add_option("--tuio-listen", o.tuioListen,
                 tr("Address to receive TUIO on; 0.0.0.0 accepts a tracker on another machine"))
      ->check(CLI::ValidIPV4);
  cli.add_flag("--virtual-table,!--no-virtual-table", o.virtualTable, tr("Show the mouse-driven virtual table, as by default (F2 toggles)"))
      ->default_str("");
  // Kept as texts during the parse; the check tries each one with parseVirtualFigure(), and the
  // conversion follows once all are accepted.
  std::vector<std::string> virtualFigures;
  cli.add_option("--virtual-figure", virtualFigures,
                 tr("Put figure N on the virtual table at X,Y (0 to 1, y down) from the start, also with "
                    "--headless, as if dragged there; may be repeated"))
      ->type_name("N,X,Y")
      ->check([](const std::string& text) {
        return parseVirtualFigure(text) ? std::string() : "expected N,X,Y with N from 1 to 9 and X, Y from 0 to 1";
      });
  cli.add_option("--camera", o.camera,
                 tr("Use a webcam over the printed mat and cards as the table (default device /dev/video0)"))
      ->expected(0, 1)
      ->type_name("[DEVICE]");

  cli.add_option("--config", o.configFile,
                 tr("Read this configuration file after the system's and the user's mesarion.conf"))
      ->check(CLI::ExistingFile);
  cli.add_flag("--kiosk,!--no-kiosk", o.kiosk,
               tr("Kiosk for a class: full screen, Esc and closing do nothing, an adult holds Ctrl+Alt+Q "
                  "for 3 seconds to leave"))
      ->default_str("");
  cli.add_option("--voice", o.voice, tr("Voice of the game's own lines: es, or es-419 (Latin America)"))
      ->check(CLI::IsMember({"es", "es-419"}));
  cli.add_option("--dwell-speed", o.dwellSpeed,
                 tr("How fast every ring fills: 0.5 takes twice as long, 2 half as long (0.25 to 4)"))
      ->check([](const std::string& text) {
        // A range alone lets "nan" through: it compares false with both ends.
        const auto factor = std::strtof(text.c_str(), nullptr);
        return std::isfinite(factor) && factor >= targets::kMinPace && factor <= targets::kMaxPace
                   ? std::string()
                   : std::string(tr("expected 0.25 to 4"));
      });
  cli.add_option("--rotate", o.orientation.rotate,
                 tr("Turn the whole table's markers clockwise by 0, 90, 180 or 270 degrees"))
      ->check(CLI::IsMember({0, 90, 180, 270}));
  cli.add_flag("--mirror-x,!--no-mirror-x", o.orientation.mirrorX, tr("Swap left and right of the whole table"))
      ->default_str("");
  cli.add_flag("--mirror-y,!--no-mirror-y", o.orientation.mirrorY, tr("Swap top and bottom of the whole table"))
      ->default_str("");

  // No group: left out of --help.
  cli.add_option(speech::kWorkerOption, o.speechWorker)->check(CLI::Range(0, INT_MAX))->group("");

  // This overload of CLI11's parse takes the arguments last first, as it removes them from the
  // back of the vector.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    cli.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    return ExitNow{0, cli.help()};
  } catch (const CLI::CallForVersion&) {
    return ExitNow{0, versionText()};
  } catch (const CLI::ParseError& e) {
    return ExitNow{2, std::string("mesarion: ") + e.what() + "\n" + tr("Try 'mesarion --help' for more information.")};
  }
  // An empty dataDir otherwise means that the option was not given. The count tells that from
  // --data-dir "", which would silently play in the player's own folder.
  if (dataDir->count() > 0 && o.dataDir.empty()) {
    return ExitNow{2, std::string("mesarion: ") +
                          tr("--data-dir needs a folder name; an empty one would use the player's own folder")};
  }
  if (o.camera && o.camera->empty()) o.camera = kCameraDefaultDevice;
  // The optional can be read without a test because the option's check has already accepted each
  // text.
  for (const std::string& text : virtualFigures) o.virtualFigures.push_back(*parseVirtualFigure(text));
  // The check allows four names, so the last branch stands for "info".
  o.logLevel = logLevel == "error"     ? engine::LogLevel::Error
               : logLevel == "warning" ? engine::LogLevel::Warning
               : logLevel == "debug"   ? engine::LogLevel::Debug
                                       : engine::LogLevel::Info;
  // At least 5 characters means a name before the ending: "a.png" passes, ".png" does not, and
  // neither does "a.PNG", as case counts. The length is tested first because size() - 4 would wrap
  // around on a shorter text.
  if (!o.screenshot.empty() &&
      (o.screenshot.size() < 5 || o.screenshot.compare(o.screenshot.size() - 4, 4, ".png") != 0)) {
    return ExitNow{2, std::string("mesarion: ") + tr("--screenshot needs a file name ending in .png")};
  }
  return o;
}

}  // namespace mesarion::app
