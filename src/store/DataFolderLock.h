// One game per data folder: an exclusive lock on a file in the folder, held for
// the whole run and let go by the system when the game ends, however it ends.
// Two games on one folder would each read the money, add to it and write it
// back, and the second would find the table's port taken. Main thread only.
#pragma once

#include <filesystem>
#include <string>

#include "common/UniqueFd.h"

namespace mesarion::engine {

class DataFolderLock {
 public:
  static constexpr const char* kFileName = "mesarion.lock";

  // Tries once, without waiting; see held() and problem().
  explicit DataFolderLock(const std::filesystem::path& folder);
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  bool held() const { return fd_.valid(); }
  // Another process holds the lock.
  bool takenByAnother() const { return taken_; }
  // Why the lock is not held (empty when it is).
  const std::string& problem() const { return problem_; }

 private:
  UniqueFd fd_;
  bool taken_ = false;
  std::string problem_;
};

}  // namespace mesarion::engine
