#include "engine/Platform.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace mesarion::engine {

namespace fs = std::filesystem;

Platform::Platform(fs::path assets, fs::path dataFolder) : assets_(std::move(assets)), data_(std::move(dataFolder)) {}

std::optional<std::string> Platform::readPackagedFile(const fs::path& relative) const {
  // Joining with an absolute path would discard assets_ altogether.
  if (relative.is_absolute()) return std::nullopt;
  for (const auto& part : relative) {
    // Refuses any "..", even a harmless one such as "art/../scenes".
    if (part == "..") return std::nullopt;
  }
  std::ifstream in(assets_ / relative, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // An empty file passes and yields an empty string, not nullopt.
  if (in.bad()) return std::nullopt;
  return bytes.str();
}

fs::path Platform::findAssets(const AssetPlaces& places) {
  if (!places.chosen.empty()) return places.chosen;
  if (!places.environment.empty()) return places.environment;
  std::error_code ec;
  fs::path besideProgram;
  if (!places.program.empty() && !places.besideProgram.empty()) {
    // For example, /usr/bin/game with "../share/mesarion/assets" gives /usr/share/mesarion/assets.
    besideProgram = (places.program.parent_path() / places.besideProgram).lexically_normal();
  }
  for (const fs::path& candidate : {besideProgram, places.buildTree}) {
    // With ec, a failed lookup counts as absent instead of throwing.
    if (!candidate.empty() && fs::exists(candidate / "scenes" / "index.json", ec)) return candidate;
  }
  // Nothing found: the installed place, so that the error names where the assets belong.
  return besideProgram.empty() ? places.buildTree : besideProgram;
}

fs::path Platform::runningProgram() {
  std::error_code ec;
  fs::path program = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : program;
}

fs::path Platform::defaultDataFolder() {
  // A variable set but empty counts as unset.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data != '\0') {
    return fs::path(data) / "mesarion";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return fs::path(home) / ".local" / "share" / "mesarion";
  }
  return fs::temp_directory_path() / "mesarion";
}

}  // namespace mesarion::engine
