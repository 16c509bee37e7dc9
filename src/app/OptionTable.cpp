#include "app/OptionTable.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <type_traits>

#include "app/Messages.h"
#include "data/Profiles.h"
#include "data/QuestionBank.h"
#include "osc/UdpSocket.h"
#include "speech/SpeechWorker.h"
#include "targets/Fill.h"

namespace mesarion::app {

namespace fs = std::filesystem;

namespace {

using Read = Setting::Read;
using Show = Setting::Show;
using Values = Setting::Values;
using Problem = std::optional<std::string>;

// Where --help starts each option's text, and how wide it goes.
constexpr std::size_t kHelpColumn = 30;
constexpr std::size_t kHelpWidth = 100;

// "expected ..., not 'VALUE'", in the user's language.
std::string refused(const std::string& expected, const std::string& text) {
  return expected + ", " + tr("not") + " " + inQuotes(text);
}

std::string numberText(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// "from 1 to 65535", "at least 0", "more than 0".
struct Bounds {
  double least = 0;
  std::optional<double> most;
  bool leastIncluded = true;

  bool contains(double value) const {
    if (!std::isfinite(value)) return false;
    if (leastIncluded ? value < least : value <= least) return false;
    return !most || value <= *most;
  }
  std::string text(Translate t) const {
    if (most) return std::string(t("from")) + " " + numberText(least) + " " + t("to") + " " + numberText(*most);
    return std::string(leastIncluded ? t("at least") : t("more than")) + " " + numberText(least);
  }
};

// "0, 90, 180 or 270".
std::string listText(const std::vector<std::string>& items, Translate t) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? std::string(" ") + t("or") + " " : ", ";
    text += items[i];
  }
  return text;
}

std::optional<bool> readSwitch(const std::string& text) {
  std::string t = text;
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
  if (t == "true" || t == "yes" || t == "on" || t == "1") return true;
  if (t == "false" || t == "no" || t == "off" || t == "0") return false;
  return std::nullopt;
}

// "~/" at the start is the user's home, as a shell would read it: a file and
// --data-dir=~/x mean what --data-dir ~/x does.
std::string expandHome(const std::string& path) {
  if (path.rfind("~/", 0) != 0) return path;
  const char* home = std::getenv("HOME");
  return home != nullptr && *home != '\0' ? std::string(home) + path.substr(1) : path;
}

std::string textOf(bool value) { return value ? "true" : "false"; }
std::string textOf(int value) { return std::to_string(value); }
std::string textOf(double value) { return numberText(value); }
std::string textOf(float value) { return numberText(value); }
std::string textOf(const std::string& value) { return value; }
template <class T>
std::string textOf(const std::optional<T>& value) {
  return value ? textOf(*value) : std::string();
}

// A setting's field in the options; a copy is read for Show, as Show takes them const.
template <class T>
using Field = T& (*)(Options&);

template <class T>
Show showOf(Field<T> field) {
  return [field](const Options& o) {
    Options copy = o;
    return textOf(field(copy));
  };
}

Values fixed(const char* english) {
  return [english](Translate t) { return std::string(t(english)); };
}

// What every setting has; its builder adds how it is read and shown.
Setting namedSetting(const char* name, Kind kind, const char* valueName, const char* help, bool inFile = false) {
  Setting s;
  s.name = name;
  s.kind = kind;
  s.valueName = valueName;
  s.help = help;
  s.inFile = inFile;
  return s;
}

// A setting that takes one of `names`: its refusal, and what it takes.
Problem notOneOf(const std::vector<std::string>& names, const std::string& text) {
  return refused(std::string(tr("expected")) + " " + listText(names, tr), text);
}

Values oneOf(std::vector<std::string> names) {
  return [names = std::move(names)](Translate t) { return listText(names, t); };
}

Setting switchSetting(const char* name, const char* help, Field<bool> field, bool inFile, Form form = Form::Switch) {
  Setting s = namedSetting(name, Kind::Switch, "", help, inFile);
  s.form = form;
  s.read = [field](const std::string& text, Options& o) -> Problem {
    const auto on = readSwitch(text);
    if (!on) return refused(tr("expected true or false"), text);
    field(o) = *on;
    return std::nullopt;
  };
  s.show = showOf(field);
  s.values = fixed("true or false");
  return s;
}

template <class T>
Setting wholeSetting(const char* name, const char* valueName, const char* help, std::type_identity_t<Field<T>> field,
                     Bounds bounds) {
  Setting s = namedSetting(name, Kind::Whole, valueName, help);
  s.read = [field, bounds](const std::string& text, Options& o) -> Problem {
    const auto value = readWhole(text);
    if (!value || !bounds.contains(static_cast<double>(*value))) {
      return refused(std::string(tr("expected a whole number")) + " " + bounds.text(tr), text);
    }
    field(o) = static_cast<int>(*value);
    return std::nullopt;
  };
  s.show = showOf(field);
  s.values = [bounds](Translate t) { return bounds.text(t); };
  return s;
}

void setNumber(float& field, double value) { field = static_cast<float>(value); }
void setNumber(double& field, double value) { field = value; }
void setNumber(std::optional<double>& field, double value) { field = value; }

template <class T>
Setting numberSetting(const char* name, const char* valueName, const char* help, std::type_identity_t<Field<T>> field,
                      Bounds bounds) {
  Setting s = namedSetting(name, Kind::Number, valueName, help);
  s.read = [field, bounds](const std::string& text, Options& o) -> Problem {
    const auto value = readDecimal(text);
    if (!value || !bounds.contains(*value)) {
      // NaN and the infinities are read as numbers, but are no amount of anything.
      const char* expected = value && !std::isfinite(*value) ? tr("expected a finite number") : tr("expected a number");
      return refused(std::string(expected) + " " + bounds.text(tr), text);
    }
    setNumber(field(o), *value);
    return std::nullopt;
  };
  s.show = showOf(field);
  s.values = [bounds](Translate t) { return bounds.text(t); };
  return s;
}

Setting choiceSetting(const char* name, const char* valueName, const char* help, Field<std::string> field,
                      std::vector<std::string> choices) {
  Setting s = namedSetting(name, Kind::Choice, valueName, help);
  s.read = [field, choices](const std::string& text, Options& o) -> Problem {
    if (std::find(choices.begin(), choices.end(), text) == choices.end()) return notOneOf(choices, text);
    field(o) = text;
    return std::nullopt;
  };
  s.show = showOf(field);
  s.values = oneOf(choices);
  return s;
}

// A text checked by `problem` (nothing to say when it is good), kept as given.
template <class T = std::string>
Setting textSetting(const char* name, const char* valueName, const char* help, std::type_identity_t<Field<T>> field,
                    std::function<Problem(const std::string&)> problem) {
  Setting s = namedSetting(name, Kind::Text, valueName, help);
  s.read = [field, problem](const std::string& text, Options& o) -> Problem {
    if (auto why = problem(text)) return why;
    field(o) = text;
    return std::nullopt;
  };
  s.show = showOf(field);
  return s;
}

Setting logLevelSetting() {
  static const std::vector<std::pair<std::string, engine::LogLevel>> levels{{"debug", engine::LogLevel::Debug},
                                                                            {"info", engine::LogLevel::Info},
                                                                            {"warning", engine::LogLevel::Warning},
                                                                            {"error", engine::LogLevel::Error}};
  std::vector<std::string> names;
  for (const auto& level : levels) names.push_back(level.first);
  Setting s = namedSetting("log-level", Kind::Choice, "LEVEL", "Least level shown on the terminal");
  s.read = [names](const std::string& text, Options& o) -> Problem {
    for (const auto& [name, level] : levels) {
      if (name == text) {
        o.logLevel = level;
        return std::nullopt;
      }
    }
    return notOneOf(names, text);
  };
  s.show = [](const Options& o) {
    for (const auto& [name, level] : levels) {
      if (level == o.logLevel) return name;
    }
    return std::string();
  };
  s.values = oneOf(names);
  return s;
}

Setting rotateSetting() {
  static const std::vector<int> turns{0, 90, 180, 270};
  std::vector<std::string> names;
  for (int turn : turns) names.push_back(std::to_string(turn));
  Setting s =
      namedSetting("rotate", Kind::Choice, "DEGREES", "Turn the whole table's markers clockwise, in degrees", true);
  s.read = [names](const std::string& text, Options& o) -> Problem {
    const auto value = readWhole(text);
    if (!value || std::find(turns.begin(), turns.end(), *value) == turns.end()) return notOneOf(names, text);
    o.orientation.rotate = static_cast<int>(*value);
    return std::nullopt;
  };
  s.show = [](const Options& o) { return std::to_string(o.orientation.rotate); };
  s.values = oneOf(names);
  return s;
}

Setting listenSetting() {
  Setting s = namedSetting("tuio-listen", Kind::Address, "ADDRESS",
                           "Address to receive TUIO on; 0.0.0.0 accepts a tracker on another machine", true);
  // Only four decimal parts: 0127.0.0.1, which others read as octal, is refused.
  s.read = [](const std::string& text, Options& o) -> Problem {
    if (!osc::parseIPv4(text)) {
      return refused(tr("expected an IPv4 address such as 127.0.0.1 or 0.0.0.0"), text);
    }
    o.tuioListen = text;
    return std::nullopt;
  };
  s.show = [](const Options& o) { return o.tuioListen; };
  s.values = fixed("an IPv4 address");
  return s;
}

// A device, a picture or a folder of pictures; or true for the usual device, false for none.
Setting cameraSetting() {
  Setting s =
      namedSetting("camera", Kind::Text, "DEVICE", "Use a webcam over the printed mat and cards as the table", true);
  s.form = Form::OptionalValue;
  s.shownDefault = "false";
  s.read = [](const std::string& text, Options& o) -> Problem {
    if (const auto on = readSwitch(text)) {
      o.camera = *on ? std::optional<std::string>(kCameraDefaultDevice) : std::nullopt;
      return std::nullopt;
    }
    std::error_code ec;
    // A device need not be plugged in yet; a picture or a folder named from here must be there.
    if (text.empty() || (text.front() != '/' && !fs::exists(text, ec))) {
      return refused(tr("expected true, false or a device such as /dev/video0"), text);
    }
    o.camera = text;
    return std::nullopt;
  };
  s.show = [](const Options& o) { return o.camera.value_or("false"); };
  s.values = fixed("a device, a picture or a folder of pictures; true or the option alone for /dev/video0");
  return s;
}

Setting virtualFigureSetting() {
  Setting s = namedSetting("virtual-figure", Kind::Text, "N,X,Y",
                           "Put figure N on the virtual table at X,Y (0 to 1, y down) from the start, also with "
                           "--headless, as if dragged there; may be repeated");
  s.form = Form::Repeated;
  s.read = [](const std::string& text, Options& o) -> Problem {
    const auto figure = parseVirtualFigure(text);
    if (!figure) return refused(tr("expected N,X,Y with N from 1 to 9 and X, Y from 0 to 1"), text);
    o.virtualFigures.push_back(*figure);
    return std::nullopt;
  };
  s.show = [](const Options& o) {
    std::string text;
    for (const VirtualFigure& f : o.virtualFigures) {
      if (!text.empty()) text += ' ';
      text += std::to_string(f.figure);
      text += ',';
      text += numberText(f.x);
      text += ',';
      text += numberText(f.y);
    }
    return text;
  };
  return s;
}

Problem nonEmptyFolder(const std::string& text) {
  if (text.empty()) return std::string(tr("expected a folder, not nothing"));
  return std::nullopt;
}

Problem existingFolder(const std::string& text) {
  std::error_code ec;
  if (!fs::is_directory(text, ec)) return refused(tr("expected a folder that exists"), text);
  return std::nullopt;
}

Problem existingFile(const std::string& text) {
  std::error_code ec;
  if (!fs::is_regular_file(text, ec)) return refused(tr("expected a file that exists"), text);
  return std::nullopt;
}

Problem pngName(const std::string& text) {
  if (text.size() < 5 || text.compare(text.size() - 4, 4, ".png") != 0) {
    return refused(tr("expected a file name ending in .png"), text);
  }
  return std::nullopt;
}

Problem anyText(const std::string&) { return std::nullopt; }

// Past these, a text is no address of a school's server nor a key it gave.
constexpr std::size_t kMaxSchoolAddressBytes = 200;
constexpr std::size_t kMaxSchoolKeyBytes = 100;

Problem schoolAddress(const std::string& text) {
  // The server announces itself on the school's network: no address to type.
  if (text == "auto") return std::nullopt;
  const bool scheme = text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0;
  const std::size_t host = text.find("://") + 3;
  const bool clean = std::all_of(text.begin(), text.end(), [](unsigned char c) { return c > ' ' && c < 0x7F; });
  if (!scheme || !clean || text.size() <= host || text.size() > kMaxSchoolAddressBytes) {
    return refused(tr("expected auto or an address such as http://HOST:PORT"), text);
  }
  return std::nullopt;
}

Problem schoolKey(const std::string& text) {
  const bool clean = std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
  // The key is never written back in a message: a wrong one might be almost right.
  if (text.empty() || !clean || text.size() > kMaxSchoolKeyBytes) return std::string(tr("expected the table's key"));
  return std::nullopt;
}

// A table in a school: where its server is and the key it was given. Given once for a classroom.
void addSchoolSettings(std::vector<Setting>& all) {
  Setting school = textSetting(
      "escuela", "URL",
      "The school's server (http://HOST:PORT): every table of the school shares the children's progress",
      [](Options& o) -> std::string& { return o.school; }, schoolAddress);
  school.inFile = true;
  school.values = fixed("auto (found on the school's network), or http:// or https:// and the address and port");
  all.push_back(school);
  Setting key = textSetting(
      "escuela-clave", "KEY", "This table's key, as mesarion-escuela mesa printed it; never written to the log",
      [](Options& o) -> std::string& { return o.schoolKey; }, schoolKey);
  key.inFile = true;
  key.values = fixed("letters, digits and dashes, as printed");
  all.push_back(key);
}

// What a classroom sets once: the window, sound, the table and its figures, the voice and pace.
void addClassroomSettings(std::vector<Setting>& all) {
  all.push_back(switchSetting(
      "fullscreen", "Start in full screen (F11 toggles)", [](Options& o) -> bool& { return o.fullscreen; }, true));
  all.push_back(switchSetting(
      "mute", "No sound", [](Options& o) -> bool& { return o.mute; }, true));
  all.push_back(switchSetting(
      "kiosk",
      "Kiosk for a class: full screen, Esc, F11 and closing do nothing, an adult holds "
      "Ctrl+Alt+Q for 3 seconds to leave",
      [](Options& o) -> bool& { return o.kiosk; }, true));
  Setting port = wholeSetting<int>("tuio-port", "PORT", "UDP port of the TUIO tracker",
                                   [](Options& o) -> int& { return o.tuioPort; }, {1, 65535});
  port.inFile = true;
  all.push_back(port);
  all.push_back(listenSetting());
  all.push_back(switchSetting(
      "virtual-table", "Show the mouse-driven virtual table (F2 toggles)",
      [](Options& o) -> bool& { return o.virtualTable; }, true));
  all.push_back(virtualFigureSetting());
  all.push_back(rotateSetting());
  all.push_back(switchSetting(
      "mirror-x", "Swap left and right of the whole table", [](Options& o) -> bool& { return o.orientation.mirrorX; },
      true));
  all.push_back(switchSetting(
      "mirror-y", "Swap top and bottom of the whole table", [](Options& o) -> bool& { return o.orientation.mirrorY; },
      true));
  all.push_back(cameraSetting());
  Setting voice = choiceSetting("voice", "CULTURE", "Voice of the game's own lines, es-419 for Latin America",
                                [](Options& o) -> std::string& { return o.voice; }, {"es", "es-419"});
  voice.inFile = true;
  all.push_back(voice);
  Setting dwell = numberSetting<float>(
      "dwell-speed", "FACTOR", "How fast every ring fills: 0.5 takes twice as long, 2 half as long",
      [](Options& o) -> float& { return o.dwellSpeed; }, {targets::kMinPace, targets::kMaxPace});
  dwell.inFile = true;
  all.push_back(dwell);
}

// Where the game finds its files and keeps a child's progress.
void addFolderSettings(std::vector<Setting>& all) {
  Setting dataDir = textSetting(
      "data-dir", "DIR", "Writable folder for progress and settings (the log goes there too)",
      [](Options& o) -> std::string& { return o.dataDir; }, nonEmptyFolder);
  // An empty one would be the player's own folder, which the option is there to avoid.
  dataDir.read = [](const std::string& text, Options& o) -> Problem {
    if (auto why = nonEmptyFolder(text)) return why;
    o.dataDir = expandHome(text);
    return std::nullopt;
  };
  dataDir.inFile = true;
  dataDir.values = fixed("a folder; ~/ is the user's home");
  dataDir.shownDefault = "~/.local/share/mesarion";
  all.push_back(dataDir);

  all.push_back(textSetting(
      "profile", "NAME", "Play as this child's profile (its own progress, money and badges; made on first use)",
      [](Options& o) -> std::string& { return o.profile; },
      [](const std::string& name) -> Problem {
        std::string why = data::profileNameProblem(name);
        if (why.empty()) return std::nullopt;
        return why;
      }));
  all.push_back(textSetting(
      "assets", "DIR", "Folder of the game's assets", [](Options& o) -> std::string& { return o.assetsDir; },
      existingFolder));
  all.push_back(textSetting(
      "config", "FILE", "Read this configuration file after the system's and the user's mesarion.conf",
      [](Options& o) -> std::string& { return o.configFile; }, existingFile));
}

// How one run goes: without a window, for how long, from which scene and level.
void addRunSettings(std::vector<Setting>& all) {
  all.push_back(switchSetting(
      "headless", "No window and no sound", [](Options& o) -> bool& { return o.headless; }, false, Form::Flag));
  all.push_back(numberSetting<std::optional<double>>("seconds", "S", "Stop after S seconds of game time",
                                                     [](Options& o) -> std::optional<double>& { return o.seconds; },
                                                     {0, std::nullopt, false}));
  all.push_back(wholeSetting<int>("fps", "N", "Frames per second, paced in real time",
                                  [](Options& o) -> int& { return o.fps; }, {1, 1000}));
  // How many scenes there are is known once the assets are found; the game checks the top then.
  all.push_back(wholeSetting<int>("scene", "N", "Index of the first scene in the game's scene list",
                                  [](Options& o) -> int& { return o.scene; }, {0, std::nullopt}));
  all.push_back(wholeSetting<std::optional<int>>("level", "N", "Store the level to play before the first scene starts",
                                                 [](Options& o) -> std::optional<int>& { return o.level; },
                                                 {1, data::kMaxNivel}));
}

// Runs that do one thing and exit (a screenshot, a spoken line), the log, the speech worker.
void addOneShotSettings(std::vector<Setting>& all) {
  all.push_back(textSetting(
      "screenshot", "FILE.png", "Render one frame off-screen into FILE.png and exit",
      [](Options& o) -> std::string& { return o.screenshot; }, pngName));
  Setting shotAt = numberSetting<double>("screenshot-at", "S", "Game time in seconds of the --screenshot frame",
                                         [](Options& o) -> double& { return o.screenshotAt; }, {0, std::nullopt});
  shotAt.needs = "screenshot";
  all.push_back(shotAt);
  Setting say = textSetting<std::optional<std::string>>(
      "say", "TEXT", "Speak one line with the Spanish voice and exit",
      [](Options& o) -> std::optional<std::string>& { return o.say; }, anyText);
  all.push_back(say);
  Setting wav = textSetting(
      "wav", "FILE", "With --say: write the speech to this WAV file instead",
      [](Options& o) -> std::string& { return o.wav; }, anyText);
  wav.needs = "say";
  all.push_back(wav);
  all.push_back(logLevelSetting());
  Setting worker = wholeSetting<std::optional<int>>(
      std::string(speech::kWorkerOption).substr(2).c_str(), "FD", "Run the speech worker on this socket",
      [](Options& o) -> std::optional<int>& { return o.speechWorker; }, {0, INT_MAX});
  worker.hidden = true;
  all.push_back(worker);
}

std::vector<Setting> makeSettings() {
  std::vector<Setting> all;
  // The classroom's settings first, as the configuration file has them.
  addClassroomSettings(all);
  addSchoolSettings(all);
  addFolderSettings(all);
  addRunSettings(all);
  addOneShotSettings(all);
  return all;
}

// Words wrapped to `width` columns, each line after the first indented to `indent`.
std::string wrapped(const std::string& text, std::size_t indent, std::size_t width) {
  std::istringstream words(text);
  std::string word;
  std::string out;
  std::size_t column = indent;
  bool first = true;
  while (words >> word) {
    if (!first && column + 1 + word.size() > width) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
      first = true;
    }
    if (!first) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    first = false;
  }
  return out;
}

std::string optionNames(const Setting& s, Translate t) {
  std::string names = "--" + s.name;
  if (s.form == Form::Switch) names += ", --no-" + s.name;
  if (s.form == Form::OptionalValue) names += std::string(" [") + t(s.valueName.c_str()) + "]";
  if (s.form == Form::Value || s.form == Form::Repeated) names += std::string(" ") + t(s.valueName.c_str());
  return names;
}

std::string helpLine(const std::string& names, const std::string& text) {
  std::string line = "  " + names;
  if (line.size() + 2 > kHelpColumn) {
    line += "\n" + std::string(kHelpColumn, ' ');
  } else {
    line += std::string(kHelpColumn - line.size(), ' ');
  }
  return line + wrapped(text, kHelpColumn, kHelpWidth) + "\n";
}

std::string describe(const Setting& s, Translate t) {
  const std::string more = valuesAndDefault(s, t);
  return std::string(t(s.help)) + (more.empty() ? "" : " [" + more + "]");
}

// troff takes a backslash as an escape and a line's first dot as a request.
std::string troff(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
  return out;
}

}  // namespace

const char* english(const char* text) { return text; }

const std::vector<Setting>& settings() {
  static const std::vector<Setting> all = makeSettings();
  return all;
}

const Setting* findSetting(std::string_view name) {
  for (const Setting& s : settings()) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

std::string defaultText(const Setting& setting) {
  return setting.shownDefault.empty() ? setting.show(Options{}) : setting.shownDefault;
}

std::string valuesAndDefault(const Setting& setting, Translate translate) {
  std::string text;
  // A switch says what it does; "true or false" is for the file, and the README says it.
  if (setting.values && setting.kind != Kind::Switch) text = setting.values(translate);
  const std::string shown = defaultText(setting);
  if (!shown.empty()) text += (text.empty() ? "" : "; ") + std::string(translate("default")) + " " + shown;
  return text;
}

std::optional<long long> readWhole(std::string_view text) {
  long long value = 0;
  const char* end = text.data() + text.size();
  // from_chars takes no '+', no base prefix and no spaces, and reads a leading zero as a digit.
  const auto [stop, error] = std::from_chars(text.data(), end, value, 10);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::optional<double> readDecimal(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::string printable(std::string_view bytes) {
  std::string out;
  const auto escape = [&out](unsigned char c) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    out += hex;
  };
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // A whole UTF-8 sequence, shortest form, no surrogate, not a C1 control (which a terminal obeys).
    const std::size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    bool whole = length > 0 && i + length <= bytes.size();
    char32_t code = whole ? (c & (0xFF >> (length + 1))) : 0;
    for (std::size_t k = 1; whole && k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      whole = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    whole = whole && !(length == 3 && code < 0x800) && !(length == 4 && (code < 0x10000 || code > 0x10FFFF)) &&
            !(code >= 0xD800 && code <= 0xDFFF) && !(code >= 0x80 && code <= 0x9F);
    if (whole) {
      out.append(bytes.substr(i, length));
      i += length;
    } else {
      escape(c);
      ++i;
    }
  }
  return out;
}

std::string inQuotes(std::string_view text) {
  constexpr std::size_t kMostQuoted = 60;
  if (text.size() <= kMostQuoted) return "'" + printable(text) + "'";
  return "'" + printable(text.substr(0, kMostQuoted)) + "...'";
}

std::string helpText() {
  std::string text = std::string(tr("Mesarion: a Spanish-language educational game for a tangible table.")) + "\n" +
                     tr("Usage") + ": mesarion [" + tr("OPTIONS") + "]\n\n" + tr("Options") + ":\n";
  text += helpLine("-h, --help", tr("Print this help and exit"));
  text += helpLine("--version", tr("Print the version and the licence and exit"));
  for (const Setting& s : settings()) {
    if (!s.hidden) text += helpLine(optionNames(s, tr), describe(s, tr));
  }
  text += std::string("\n") + tr("For the teacher (mesarion preguntas --help, mesarion progreso --help):") + "\n";
  // The commands are written as the teacher types them, whose own help is Spanish.
  text += helpLine("mesarion preguntas exportar ARCHIVO.csv", tr("write the questions to a spreadsheet file"));
  text +=
      helpLine("mesarion preguntas importar ARCHIVO.csv", tr("replace them with the teacher's own, for every profile"));
  text += helpLine("mesarion progreso --csv ARCHIVO --respuestas ARCHIVO", tr("every profile's progress and answers"));
  text += helpLine("mesarion escuela estado", tr("the last sync with the school's server, the records waiting"));
  return text;
}

std::string manPageOptions() {
  std::string text = ".TP\n.BR \\-h \", \" \\-\\-help\nPrint the options and exit.\n";
  text += ".TP\n.B \\-\\-version\nPrint the version and the licence and exit.\n";
  for (const Setting& s : settings()) {
    if (s.hidden) continue;
    text += ".TP\n";
    const std::string name = troff("--" + s.name);
    switch (s.form) {
      case Form::Switch: text += ".BR " + name + " \", \" " + troff("--no-" + s.name) + "\n"; break;
      case Form::Flag: text += ".B " + name + "\n"; break;
      case Form::OptionalValue: text += ".BI " + name + " \" [" + troff(s.valueName) + "]\"\n"; break;
      case Form::Value:
      case Form::Repeated: text += ".BI " + name + " \" " + troff(s.valueName) + "\"\n"; break;
    }
    text += troff(describe(s, english)) + ".";
    if (s.inFile) text += "\nAlso the key\n.B " + troff(s.name) + "\nof the configuration file.";
    text += "\n";
  }
  return text;
}

std::string readmeKeyTable() {
  std::string text = "| Key | What it does | Values (default) | Same as |\n|---|---|---|---|\n";
  for (const Setting& s : settings()) {
    if (!s.inFile) continue;
    std::string same = "`--" + s.name;
    if (s.form == Form::Switch) same += "`, `--no-" + s.name;
    if (s.form == Form::Value) same += " " + s.valueName;
    if (s.form == Form::OptionalValue) same += " [" + s.valueName + "]";
    same += "`";
    text += "| `" + s.name + "` | " + s.help + " | " + (s.values ? s.values(english) : std::string()) + " (`" +
            defaultText(s) + "`) | " + same + " |\n";
  }
  return text;
}

}  // namespace mesarion::app
