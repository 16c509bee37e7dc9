#include "app/ConfigFile.h"

#include <ini.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>

#include "app/Messages.h"
#include "app/OptionTable.h"

namespace mesarion::app {

namespace fs = std::filesystem;

namespace {

// A file of anything but settings (a picture, a program) would give a line for each
// of its lines: the first few say enough.
constexpr std::size_t kMostProblemsShown = 10;

// inih reads a stream line by line through this, so the handler knows the line.
struct Reading {
  std::ifstream in;
  int line = 0;
  std::string name;  // printable
  Options* options = nullptr;
  std::vector<std::string> problems;
  std::size_t unshown = 0;
  std::map<std::string, int> firstLine;  // of each key set

  void problem(std::string text) {
    if (problems.size() < kMostProblemsShown) {
      problems.push_back(std::move(text));
    } else {
      ++unshown;
    }
  }
  std::string where(int at) const { return name + ":" + std::to_string(at) + ": "; }
};

// Cuts "value   # why" to "value": inih itself takes only ';' after a space.
void dropInlineComment(std::string& line) {
  for (std::size_t i = 1; i < line.size(); ++i) {
    if ((line[i] == '#' || line[i] == ';') && (line[i - 1] == ' ' || line[i - 1] == '\t')) {
      line.erase(i);
      return;
    }
  }
}

// One whole line for inih, which would otherwise cut a long one into pieces and read
// each piece as a line of its own: a line longer than inih takes is skipped and said.
// A line is given without its leading spaces, so an indented key is a key and never
// the rest of the value above it.
char* readLine(char* text, int size, void* stream) {
  auto* reading = static_cast<Reading*>(stream);
  std::string line;
  if (size < 2 || !std::getline(reading->in, line)) return nullptr;
  ++reading->line;
  line.erase(0, line.find_first_not_of(" \t"));
  dropInlineComment(line);
  if (line.size() + 2 > static_cast<std::size_t>(size)) {
    reading->problem(reading->where(reading->line) + tr("line too long (skipped)"));
    line.clear();
  }
  line += '\n';
  std::memcpy(text, line.c_str(), line.size() + 1);
  return text;
}

int takeKey(void* user, const char* section, const char* name, const char* value) {
  auto* reading = static_cast<Reading*>(user);
  const std::string where = reading->where(reading->line);
  const std::string sectionName = section;
  std::string key = name;
  if (!sectionName.empty() && sectionName != "mesarion") key = sectionName + "." + key;
  const Setting* setting = findSetting(key);
  if (setting == nullptr || !setting->inFile) {
    reading->problem(where + tr("unknown key") + " " + inQuotes(key));
    return 1;
  }
  if (const auto first = reading->firstLine.find(key); first != reading->firstLine.end()) {
    reading->problem(where + tr("key") + " '" + key + "' " + tr("given again (first on line") + " " +
                     std::to_string(first->second) + "); " + tr("this one counts"));
  } else {
    reading->firstLine[key] = reading->line;
  }
  if (auto problem = setting->read(value, *reading->options)) {
    reading->problem(where + tr("key") + " '" + key + "': " + *problem);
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
    for (const Setting& s : settings()) {
      if (s.inFile) names.push_back(s.name);
    }
    std::sort(names.begin(), names.end());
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
  const std::string shown = printable(file.string());
  if (!fs::exists(file, ec)) return {};
  if (fs::is_directory(file, ec)) return {shown + ": " + tr("is a folder, not a configuration file")};
  Reading reading;
  reading.in.open(file, std::ios::binary);
  if (!reading.in) return {shown + ": " + tr("cannot be read")};
  reading.name = shown;
  reading.options = &options;
  const int firstBadLine = ini_parse_stream(&readLine, &reading, &takeKey, &reading);
  // inih goes on past a line it cannot read and reports only the first.
  if (firstBadLine > 0) {
    reading.problem(reading.where(firstBadLine) + tr("not a 'key = value' line (skipped)"));
  } else if (firstBadLine < 0) {
    reading.problem(reading.name + ": " + tr("cannot be read"));
  }
  if (reading.unshown > 0) {
    reading.problems.push_back(reading.name + ": " + std::to_string(reading.unshown) + " " +
                               tr("more problems in this file, not shown"));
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
    if (!fs::exists(extra, ec)) {
      problems.push_back(printable(extra.string()) + ": " + tr("no such configuration file"));
    } else {
      auto found = applyConfigurationFile(extra, options);
      problems.insert(problems.end(), found.begin(), found.end());
    }
  }
  return problems;
}

}  // namespace mesarion::app
