// Where the game's files are: the installed or source-tree assets (read-only)
// and the writable data folder. Set once at start-up; read from any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace mesarion::engine {

enum class PlatformKind { LinuxDesktop, Android, IOS, Editor };

class Platform {
 public:
  Platform(std::filesystem::path assets, std::filesystem::path dataFolder);

  PlatformKind kind() const { return PlatformKind::LinuxDesktop; }
  // The packaged assets (scenes, art, the packaged database).
  const std::filesystem::path& dataPath() const { return assets_; }
  // Writable, kept across runs and reinstalls.
  const std::filesystem::path& persistentDataPath() const { return data_; }

  // The bytes of a packaged file, by a path relative to the assets; nothing when
  // it cannot be read or the path leaves the assets folder.
  std::optional<std::string> readPackagedFile(const std::filesystem::path& relative) const;

  // The assets folder: an explicit one, else beside an installed binary, else the source tree.
  static std::filesystem::path findAssets(const std::filesystem::path& executable,
                                          const std::filesystem::path& sourceTreeAssets,
                                          const std::filesystem::path& installedAssets);
  // $XDG_DATA_HOME/mesarion, else ~/.local/share/mesarion.
  static std::filesystem::path defaultDataFolder();

 private:
  std::filesystem::path assets_;
  std::filesystem::path data_;
};

}  // namespace mesarion::engine
