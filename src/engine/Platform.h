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
  const std::filesystem::path& assetsFolder() const { return assets_; }
  // Writable, kept across runs and reinstalls.
  const std::filesystem::path& dataFolder() const { return data_; }

  // The bytes of a packaged file, by a path relative to the assets; nothing when
  // it cannot be read or the path leaves the assets folder.
  std::optional<std::string> readPackagedFile(const std::filesystem::path& relative) const;

  // Where the assets may be, most wanted first.
  struct AssetPlaces {
    std::filesystem::path chosen;       // --assets
    std::filesystem::path environment;  // $MESARION_ASSETS
    std::filesystem::path program;      // the running program's real file
    // From the program's folder to the installed assets ("../share/mesarion/assets").
    std::filesystem::path besideProgram;
    std::filesystem::path buildTree;  // empty in an installed program
  };
  // The assets folder: a chosen one or the environment's as it is (a wrong one is then
  // reported by name), else the first of beside the program and the build tree that
  // holds a scene list. Nothing depends on the install prefix or the working folder.
  static std::filesystem::path findAssets(const AssetPlaces& places);
  // The real file of the running program (/proc/self/exe), empty when unknown.
  static std::filesystem::path runningProgram();
  // $XDG_DATA_HOME/mesarion, else ~/.local/share/mesarion.
  static std::filesystem::path defaultDataFolder();

 private:
  std::filesystem::path assets_;
  std::filesystem::path data_;
};

}  // namespace mesarion::engine
