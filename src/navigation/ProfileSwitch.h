// Changes the profile being played while the game runs: the profile screen asks
// for it when a child chooses their profile. Makes the profile's folder, takes
// its lock, opens its settings and points the engine at them; the next scene's
// ComandoDB opens that profile's database. Holds references to the engine and
// to the Profile the application provides to the scenes.
//
// It also keeps an eye on the profile's files: a folder deleted while the child
// plays would take the coins won since with it, without a word. The settings the
// game still has open are then written again where they belong (the database
// the next scene makes afresh); when that cannot be done, the screen says that
// nothing is being saved. Main thread only.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "data/Profiles.h"
#include "engine/Engine.h"

namespace mesarion::engine {
class DataFolderLock;
}

namespace mesarion::navigation {

// Another game plays the profile (its folder's lock is held).
class ProfileTaken : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ProfileSwitch {
 public:
  static constexpr std::string_view kProfileTaken = "Este perfil ya está abierto en otra mesa";
  static constexpr std::string_view kFolderGone = "No se puede guardar el progreso: la carpeta del perfil ya no existe";
  static constexpr std::string_view kFolderMadeAgain =
      "Se borró la carpeta del perfil: se guardó otra vez el dinero; el progreso de antes se perdió";
  static constexpr std::string_view kProgressLost = "Se borró el progreso del perfil; el dinero sigue guardado";
  // Often enough that little is played unsaved, rarely enough to cost nothing: two looks at a folder.
  static constexpr float kWatchSeconds = 2.0F;
  // A refused switch is said on screen this long; the child stays on the profile screen.
  static constexpr float kRefusalSeconds = 6.0F;

  ProfileSwitch(engine::Engine& engine, data::Profile& profile);
  ~ProfileSwitch();
  ProfileSwitch(const ProfileSwitch&) = delete;
  ProfileSwitch& operator=(const ProfileSwitch&) = delete;

  // Throws ProfileTaken (another game plays it) or std::runtime_error (a bad
  // name, a folder or settings that cannot be made) and then leaves the profile
  // as it was. The new profile's folder is locked before the old one is let go.
  void use(const std::string& name);

  // The lock of the profile's own folder for this game; none for the main
  // profile, whose folder is the data folder the application locks. Held by
  // another game when takenByAnother().
  static std::unique_ptr<engine::DataFolderLock> lockProfileFolder(const std::filesystem::path& root,
                                                                   std::string_view name);
  // The lock the start-up took for the first profile, kept until the next switch.
  void keepLock(std::unique_ptr<engine::DataFolderLock> lock);

  // Every frame, with its time: now and then, whether the profile's folder and
  // files are still the ones it played in.
  void watch(float dt);
  // The profile's folder or files went away while it played, and are not back.
  bool filesGone() const { return gone_; }
  // They went away, and the settings were written again.
  bool filesMadeAgain() const { return madeAgain_; }
  // The database alone went away (the next scene makes a fresh one).
  bool progressLost() const { return progressLost_; }
  // For the top of the screen: the profile's files gone (or made again), or a
  // switch just refused; empty otherwise.
  std::string notice() const;

  const data::Profile& current() const { return profile_; }

 private:
  struct Seen {
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
  };
  // Whether the file is there once seen (and, with `sameFile`, is the one seen
  // before); one not yet made is not missed. Remembered when seen.
  static bool stillThere(const std::filesystem::path& path, Seen& seen, bool sameFile);
  void lookAtFiles();
  void forgetFiles();
  // Writes the open settings back to their place, in the folder made again; false when it cannot.
  bool makeFilesAgain();

  engine::Engine& engine_;
  data::Profile& profile_;
  std::unique_ptr<engine::DataFolderLock> lock_;
  Seen folder_;
  Seen settings_;
  Seen database_;
  float sinceLook_ = 0.0F;
  bool gone_ = false;
  bool madeAgain_ = false;
  bool progressLost_ = false;
  float refusalLeft_ = 0.0F;
};

}  // namespace mesarion::navigation
