#include "navigation/ProfileSwitch.h"

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

#include "common/Log.h"
#include "data/Schema.h"
#include "store/DataFolderLock.h"
#include "store/Settings.h"

namespace mesarion::navigation {

namespace fs = std::filesystem;

ProfileSwitch::ProfileSwitch(engine::Engine& engine, data::Profile& profile) : engine_(engine), profile_(profile) {
  forgetFiles();
}

ProfileSwitch::~ProfileSwitch() = default;

std::unique_ptr<engine::DataFolderLock> ProfileSwitch::lockProfileFolder(const fs::path& root, std::string_view name) {
  const fs::path folder = data::profileFolder(root, name);
  if (folder == root) return nullptr;
  auto lock = std::make_unique<engine::DataFolderLock>(folder);
  if (!lock->held() && !lock->takenByAnother()) {
    engine::log::warning("The profile's folder is not locked against a second game: " + lock->problem());
  }
  return lock;
}

void ProfileSwitch::keepLock(std::unique_ptr<engine::DataFolderLock> lock) { lock_ = std::move(lock); }

void ProfileSwitch::use(const std::string& typed) {
  const std::string problem = data::profileNameProblem(typed);
  if (!problem.empty()) throw std::runtime_error(problem);
  const std::string name = data::profileName(typed);
  const fs::path folder = data::profileFolder(profile_.root, name);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw std::runtime_error("No se puede crear la carpeta " + folder.string() + ": " + ec.message());
  // The profile played now keeps its lock: a second lock of this game's own would be refused.
  const bool same = folder == data::profileFolder(profile_.root, profile_.name);
  std::unique_ptr<engine::DataFolderLock> lock = same ? std::move(lock_) : lockProfileFolder(profile_.root, name);
  if (lock && lock->takenByAnother()) {
    refusalLeft_ = kRefusalSeconds;
    throw ProfileTaken(std::string(kProfileTaken));
  }
  std::unique_ptr<engine::Settings> settings;
  try {
    settings = std::make_unique<engine::Settings>(folder / engine::Settings::kFileName);
  } catch (...) {
    if (same) lock_ = std::move(lock);
    throw;
  }
  engine_.useDataFolder(folder, std::move(settings));
  lock_ = std::move(lock);
  profile_.name = name;
  refusalLeft_ = 0.0F;
  madeAgain_ = false;
  progressLost_ = false;
  forgetFiles();
  engine::log::info("Perfil: " + name);
}

bool ProfileSwitch::stillThere(const fs::path& path, Seen& seen, bool sameFile) {
  struct stat now {};
  if (::stat(path.c_str(), &now) != 0) return !seen.known;
  if (!seen.known || !sameFile) {
    seen = {true, now.st_dev, now.st_ino};
    return true;
  }
  return now.st_dev == seen.device && now.st_ino == seen.inode;
}

void ProfileSwitch::forgetFiles() {
  folder_ = {};
  settings_ = {};
  database_ = {};
  gone_ = false;
  sinceLook_ = 0.0F;
  lookAtFiles();
}

void ProfileSwitch::lookAtFiles() {
  if (gone_) return;
  const fs::path folder = engine_.settings().file().parent_path();
  // The settings' file is open, and stays so while the game runs: a new file at
  // its place, or none, means the one the game writes to is no longer where it is looked for.
  const bool folderThere = stillThere(folder, folder_, true);
  const bool settingsThere = stillThere(engine_.settings().file(), settings_, true);
  // The database only has to be there: the game itself puts a fresh copy in the place of a damaged one.
  const bool databaseThere = stillThere(folder / data::schema::kDatabaseFileName, database_, false);
  if (folderThere && settingsThere && databaseThere) return;
  if (folderThere && settingsThere) {
    // The next scene makes a fresh one; the money is still saved.
    progressLost_ = true;
    database_ = {};
    engine::log::error("The database of the profile " + profile_.name + " was deleted from " + folder.string() +
                       ": its progress is lost");
    return;
  }
  gone_ = true;
  engine::log::error("The profile's files are gone from " + folder.string() + ": the progress of the profile " +
                     profile_.name + " is not being saved");
  if (!makeFilesAgain()) return;
  madeAgain_ = true;
  forgetFiles();
  engine::log::warning("The settings of the profile " + profile_.name + " were written again in " + folder.string());
}

bool ProfileSwitch::makeFilesAgain() {
  const fs::path file = engine_.settings().file();
  const fs::path folder = file.parent_path();
  std::error_code ec;
  fs::create_directories(folder, ec);
  // A file put there since is somebody's: not written over.
  if (ec || fs::exists(file, ec) || ec) return false;
  // The lock went with the folder: a game started on the folder made again would take it first.
  std::unique_ptr<engine::DataFolderLock> lock = lockProfileFolder(profile_.root, profile_.name);
  if (lock && lock->takenByAnother()) return false;
  try {
    std::string quoted = file.string();
    for (std::size_t at = quoted.find('\''); at != std::string::npos; at = quoted.find('\'', at + 2)) {
      quoted.insert(at, 1, '\'');
    }
    // The connection still reads the deleted file, which holds every value written since.
    engine_.settings().connection().exec("VACUUM INTO '" + quoted + "'");
    engine_.useDataFolder(folder, std::make_unique<engine::Settings>(file));
  } catch (const std::exception& e) {
    engine::log::error("Cannot write the settings again in " + folder.string() + ": " + e.what());
    return false;
  }
  if (lock) lock_ = std::move(lock);
  return true;
}

void ProfileSwitch::watch(float dt) {
  if (refusalLeft_ > 0.0F) refusalLeft_ -= dt;
  sinceLook_ += dt;
  if (sinceLook_ < kWatchSeconds) return;
  sinceLook_ = 0.0F;
  lookAtFiles();
}

std::string ProfileSwitch::notice() const {
  if (gone_) return std::string(kFolderGone);
  if (madeAgain_) return std::string(kFolderMadeAgain);
  if (progressLost_) return std::string(kProgressLost);
  if (refusalLeft_ > 0.0F) return std::string(kProfileTaken);
  return {};
}

}  // namespace mesarion::navigation
