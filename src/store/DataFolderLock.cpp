#include "store/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace mesarion::engine {

DataFolderLock::DataFolderLock(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / kFileName;
  UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
  // A folder the player may only read still gets its lock, on a descriptor opened for reading.
  if (!fd.valid()) fd.reset(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.valid()) {
    problem_ = "cannot open " + file.string() + ": " + std::strerror(errno);
    return;
  }
  int rc = 0;
  do {
    rc = ::flock(fd.get(), LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int error = errno;
    taken_ = error == EWOULDBLOCK;
    problem_ =
        taken_ ? "another game holds " + file.string() : "cannot lock " + file.string() + ": " + std::strerror(error);
    return;
  }
  fd_ = std::move(fd);
}

}  // namespace mesarion::engine
