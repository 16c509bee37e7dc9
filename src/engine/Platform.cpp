#include "engine/Platform.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace mesarion::engine {

namespace fs = std::filesystem;

Platform::Platform(fs::path assets, fs::path dataFolder)
    : assets_(std::move(assets)), data_(std::move(dataFolder)) {}

std::optional<std::string> Platform::readPackagedFile(const fs::path& relative) const {
  if (relative.is_absolute()) return std::nullopt;
  for (const auto& part : relative) {
    if (part == "..") return std::nullopt;
  }
  std::ifstream in(assets_ / relative, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return bytes.str();
}

fs::path Platform::findAssets(const fs::path& executable, const fs::path& sourceTreeAssets,
                              const fs::path& installedAssets) {
  std::error_code ec;
  // An installed binary lives in <prefix>/bin, its assets in <prefix>/share/mesarion/assets.
  const fs::path besideBinary =
      executable.parent_path().parent_path() / "share" / "mesarion" / "assets";
  for (const fs::path& candidate : {besideBinary, installedAssets, sourceTreeAssets}) {
    if (!candidate.empty() && fs::exists(candidate / "scenes" / "index.json", ec)) return candidate;
  }
  return sourceTreeAssets;
}

fs::path Platform::defaultDataFolder() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data != '\0') {
    return fs::path(data) / "mesarion";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return fs::path(home) / ".local" / "share" / "mesarion";
  }
  return fs::temp_directory_path() / "mesarion";
}

}  // namespace mesarion::engine
