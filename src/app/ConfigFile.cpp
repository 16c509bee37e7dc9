/*
 * Turns configuration files into changes to an Options, one key at a time. applyConfiguration
 * takes the files in order and hands each to applyConfigurationFile, where inih pulls lines
 * through readLine and passes each pair to takeKey. takeKey finds the key in the readers() table,
 * and the function there checks the value and writes the field. Both callbacks share one Reading,
 * which holds the line counter and the problems found so far. A refused value leaves its field as
 * the earlier files set it, and a later file wins simply by writing later.
 */
#include "app/ConfigFile.h"

#include <arpa/inet.h>
#include <ini.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <cstring>
#include <map>
#include <optional>

#include "app/Messages.h"
#include "targets/Fill.h"

namespace mesarion::app {

namespace fs = std::filesystem;

namespace {

// What a key does with its value: nothing to say when it took it, else why not.
using Reader = std::function<std::optional<std::string>(const std::string& value, Options& options)>;

// "expected ..., not 'VALUE'", the first part in the user's language.
std::string refused(const char* expected, const std::string& value) {
  return std::string(expected) + ", " + tr("not") + " '" + value + "'";
}

// Goes through unsigned char because std::tolower is undefined for negative values, which UTF-8
// bytes are where char is signed.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// None for anything else, the empty text included. The camera key relies on that to tell a switch
// from a device path.
std::optional<bool> parseBool(const std::string& text) {
  const std::string t = lower(text);
  if (t == "true" || t == "yes" || t == "on" || t == "1") return true;
  if (t == "false" || t == "no" || t == "off" || t == "0") return false;
  return std::nullopt;
}

// The whole text must be the number: "3333" gives 3333, while "3333x" stops at the x and gives
// none. So do an empty text, a leading space or plus sign, and a value too big for Number. The
// locale plays no part, so the decimal sign is always a point.
template <class Number>
std::optional<Number> parseNumber(const std::string& text) {
  Number value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// The pointer to member lets one function serve each bool held directly in Options; mirror does
// the same for those inside orientation.
Reader flag(bool Options::*field) {
  return [field](const std::string& value, Options& o) -> std::optional<std::string> {
    const auto b = parseBool(value);
    if (!b) return refused(tr("expected true or false"), value);
    o.*field = *b;
    return std::nullopt;
  };
}

Reader mirror(bool tuio::TableOrientation::*field) {
  return [field](const std::string& value, Options& o) -> std::optional<std::string> {
    const auto b = parseBool(value);
    if (!b) return refused(tr("expected true or false"), value);
    o.orientation.*field = *b;
    return std::nullopt;
  };
}

// "~/" at the start is the user's home, as a shell would read it.
std::string expandHome(const std::string& path) {
  if (path.rfind("~/", 0) != 0) return path;
  const char* home = std::getenv("HOME");
  // Dropping only the "~" keeps the slash: with HOME=/home/user, "~/datos" becomes
  // "/home/user/datos". Without a HOME the path stays as written.
  return home != nullptr && *home != '\0' ? std::string(home) + path.substr(1) : path;
}

// The one list of accepted keys: takeKey searches it and configurationKeys reads its names, so a
// new key needs an entry only here. It is built on the first call, and the map's order is what
// makes the names alphabetical.
const std::map<std::string, Reader>& readers() {
  static const std::map<std::string, Reader> table{
      {"fullscreen", flag(&Options::fullscreen)},
      {"mute", flag(&Options::mute)},
      {"kiosk", flag(&Options::kiosk)},
      {"virtual-table", flag(&Options::virtualTable)},
      {"mirror-x", mirror(&tuio::TableOrientation::mirrorX)},
      {"mirror-y", mirror(&tuio::TableOrientation::mirrorY)},
      {"rotate",
       [](const std::string& value, Options& o) -> std::optional<std::string> {
         const auto r = tuio::TableOrientation::parseRotation(value);
         if (!r) return refused(tr("expected 0, 90, 180 or 270"), value);
         o.orientation.rotate = *r;
         return std::nullopt;
       }},
      {"tuio-port",
       [](const std::string& value, Options& o) -> std::optional<std::string> {
         const auto port = parseNumber<int>(value);
         if (!port || *port < 1 || *port > 65535) return refused(tr("expected a port from 1 to 65535"), value);
         o.tuioPort = *port;
         return std::nullopt;
       }},
      {"tuio-listen",
       [](const std::string& value, Options& o) -> std::optional<std::string> {
         in_addr address{};
         // Used only as a check: the parsed address is dropped and the text kept. A host name such
         // as "localhost" is refused.
         if (inet_pton(AF_INET, value.c_str(), &address) != 1) {
           return refused(tr("expected an IPv4 address such as 127.0.0.1 or 0.0.0.0"), value);
         }
         o.tuioListen = value;
         return std::nullopt;
       }},
      {"voice",
       [](const std::string& value, Options& o) -> std::optional<std::string> {
         if (value != "es" && value != "es-419") return refused(tr("expected es or es-419"), value);
         o.voice = value;
         return std::nullopt;
       }},
      {"dwell-speed",
       [](const std::string& value, Options& o) -> std::optional<std::string> {
         const auto factor = parseNumber<float>(value);
         // from_chars also reads "nan" and "inf". NaN compares false with both bounds, so without
         // isfinite it would pass the range check.
         if (!factor || !std::isfinite(*factor) || *factor < targets::kMinPace || *factor > targets::kMaxPace) {
           return refused(tr("expected a factor from 0.25 to 4 (1 as the screens are)"), value);
         }
         o.dwellSpeed = *factor;
         return std::nullopt;
       }},
      // The camera over a desk as the table, as --camera: a device, or true for the usual one.
      {"camera",
       [](const std::string& value, Options& o) -> std::optional<std::string> {
         // Tried before the path, so "1" means the usual device. A false clears the option, which
         // lets a later file switch off a camera that an earlier one named.
         if (const auto on = parseBool(value)) {
           o.camera = *on ? std::optional<std::string>(kCameraDefaultDevice) : std::nullopt;
           return std::nullopt;
         }
         // The empty test comes first because front() needs at least one character. Whether the
         // device exists is not looked at here.
         if (value.empty() || value.front() != '/') {
           return refused(tr("expected true, false or a device such as /dev/video0"), value);
         }
         o.camera = value;
         return std::nullopt;
       }},
      {"data-dir",
       [](const std::string& value, Options& o) -> std::optional<std::string> {
         if (value.empty()) return std::string(tr("expected a folder, not nothing"));
         o.dataDir = expandHome(value);
         return std::nullopt;
       }},
  };
  return table;
}

// inih reads a stream line by line through this, so the handler knows the line.
struct Reading {
  std::ifstream in;
  int line = 0;
  std::string name;
  // Not owned; it must outlive the parse.
  Options* options = nullptr;
  std::vector<std::string> problems;
};

// One whole line for inih, which would otherwise cut a long one into pieces and read
// each piece as a line of its own: a line longer than inih takes is skipped and said.
char* readLine(char* text, int size, void* stream) {
  auto* reading = static_cast<Reading*>(stream);
  std::string line;
  // Even an emptied line needs two bytes, the newline and the final null. Returning nullptr tells
  // inih that the input has ended.
  if (size < 2 || !std::getline(reading->in, line)) return nullptr;
  ++reading->line;
  // The 2 is for the newline and the final null: with a size of 200, a line of 198 characters just
  // fits and one of 199 is skipped.
  if (line.size() + 2 > static_cast<std::size_t>(size)) {
    reading->problems.push_back(reading->name + ":" + std::to_string(reading->line) + ": " +
                                tr("line too long (skipped)"));
    // An empty line still goes to inih in its place, so inih's own line count stays equal to
    // reading->line.
    line.clear();
  }
  line += '\n';
  std::memcpy(text, line.c_str(), line.size() + 1);
  return text;
}

// inih calls this while the pair's line is the last one read, so reading->line is the right number
// for the message.
int takeKey(void* user, const char* section, const char* name, const char* value) {
  auto* reading = static_cast<Reading*>(user);
  const std::string where = reading->name + ":" + std::to_string(reading->line) + ": ";
  const std::string sectionName = section;
  std::string key = name;
  // Keys under [mesarion] and keys before any section are the same. Another section becomes a
  // prefix: "port" under [tuio] is looked up as "tuio.port" and reported as unknown, since no key
  // in the table has a dot.
  if (!sectionName.empty() && sectionName != "mesarion") key = sectionName + "." + key;
  const auto& table = readers();
  const auto reader = table.find(key);
  if (reader == table.end()) {
    reading->problems.push_back(where + tr("unknown key") + " '" + key + "'");
  } else if (auto problem = reader->second(value, *reading->options)) {
    reading->problems.push_back(where + tr("key") + " '" + key + "': " + *problem);
  }
  // Always go on: one bad line never costs the others.
  return 1;
}

// Splits at colons and keeps the absolute pieces in order: "/a::b:/c" gives "/a" and "/c". An
// empty list gives no folders.
std::vector<fs::path> splitFolders(const std::string& list) {
  std::vector<fs::path> folders;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t end = std::min(list.find(':', start), list.size());
    // The base directory specification ignores relative paths.
    if (end > start && list[start] == '/') folders.emplace_back(list.substr(start, end - start));
    // After the last piece this is one past the list's size, which ends the loop.
    start = end + 1;
  }
  return folders;
}

}  // namespace

const std::vector<std::string>& configurationKeys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> names;
    for (const auto& [name, reader] : readers()) names.push_back(name);
    return names;
  }();
  return keys;
}

// With XDG_CONFIG_DIRS="/a:/b" the order is the file under /b, the one under /a, then the user's.
// The files need not exist.
std::vector<fs::path> configurationFiles(const Environment& environment) {
  const auto value = [&environment](const char* name) -> std::string {
    const char* v = environment(name);
    return v != nullptr ? std::string(v) : std::string();
  };
  std::vector<fs::path> systemFolders = splitFolders(value("XDG_CONFIG_DIRS"));
  // Also reached when the variable is set but holds no absolute path.
  if (systemFolders.empty()) systemFolders.emplace_back("/etc/xdg");
  std::vector<fs::path> files;
  // The first folder of the list is the most wanted, so it comes last.
  for (auto folder = systemFolders.rbegin(); folder != systemFolders.rend(); ++folder) {
    files.push_back(*folder / "mesarion" / "mesarion.conf");
  }
  const std::string configHome = value("XDG_CONFIG_HOME");
  const std::string home = value("HOME");
  // A relative XDG_CONFIG_HOME counts as not set. With no HOME either, only the system files are
  // listed.
  if (!configHome.empty() && configHome.front() == '/') {
    files.push_back(fs::path(configHome) / "mesarion" / "mesarion.conf");
  } else if (!home.empty()) {
    files.push_back(fs::path(home) / ".config" / "mesarion" / "mesarion.conf");
  }
  return files;
}

std::vector<std::string> applyConfigurationFile(const fs::path& file, Options& options) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return {};
  // On Linux a folder can be opened like a file and fail only when read, so it is told apart
  // before opening.
  if (fs::is_directory(file, ec)) return {file.string() + ": " + tr("is a folder, not a configuration file")};
  Reading reading;
  reading.in.open(file);
  if (!reading.in) return {file.string() + ": " + tr("cannot be read")};
  reading.name = file.string();
  reading.options = &options;
  // Zero when each line could be parsed. takeKey always returns 1, so a bad value never shows up
  // here, only in problems; a line reported below therefore comes after those, whatever its
  // number.
  const int firstBadLine = ini_parse_stream(&readLine, &reading, &takeKey, &reading);
  // inih goes on past a line it cannot read and reports only the first.
  if (firstBadLine > 0) {
    reading.problems.push_back(reading.name + ":" + std::to_string(firstBadLine) + ": " +
                               tr("not a 'key = value' line (skipped)"));
  } else if (firstBadLine < 0) {
    reading.problems.push_back(reading.name + ": " + tr("cannot be read"));
  }
  return reading.problems;
}

std::vector<std::string> applyConfiguration(const std::vector<fs::path>& files, const fs::path& extra,
                                            Options& options) {
  std::vector<std::string> problems;
  for (const fs::path& file : files) {
    auto found = applyConfigurationFile(file, options);
    problems.insert(problems.end(), found.begin(), found.end());
  }
  if (!extra.empty()) {
    std::error_code ec;
    // Asked here because applyConfigurationFile says nothing about a missing file, which would
    // hide a mistyped name.
    if (!fs::exists(extra, ec)) {
      problems.push_back(extra.string() + ": " + tr("no such configuration file"));
    } else {
      auto found = applyConfigurationFile(extra, options);
      problems.insert(problems.end(), found.begin(), found.end());
    }
  }
  return problems;
}

}  // namespace mesarion::app
