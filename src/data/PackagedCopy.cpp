#include "data/PackagedCopy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "common/UniqueFd.h"
#include "data/DatabaseError.h"
#include "data/Schema.h"
#include "common/Log.h"
#include "engine/Platform.h"

namespace mesarion::data {

namespace fs = std::filesystem;

namespace {

// Every SQLite database file starts with these 16 bytes.
constexpr std::string_view kSqliteHeader{"SQLite format 3\0", 16};

std::string copyingTo(const fs::path& target) { return "Copying the packaged database to " + target.string(); }

// The error number is a parameter because it comes from errno in some calls and from a
// std::error_code in others.
[[noreturn]] void fail(const fs::path& target, const std::string& step, int error) {
  throw DatabaseError(copyingTo(target), step + " failed: " + std::strerror(error));
}

void writeAll(int fd, std::string_view bytes, const fs::path& target) {
  while (!bytes.empty()) {
    // A write may take fewer bytes than offered: if 4 of 10 are taken, the loop drops those 4 and
    // offers the other 6. An interrupted call has written nothing, so the same bytes are offered
    // again.
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      fail(target, "writing", errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Makes the rename itself durable. The copy is complete and in place by now, so
// a failure here is only worth a warning.
void syncFolder(const fs::path& folder, const fs::path& target) {
  UniqueFd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid() || ::fsync(dir.get()) != 0) {
    engine::log::warning("Could not sync the folder of " + target.string() + ": " + std::strerror(errno));
  }
}

}  // namespace

fs::path temporaryCopyPath(const fs::path& target) {
  fs::path temporary = target;
  temporary += ".tmp";
  return temporary;
}

void writeFileAtomically(const fs::path& target, std::string_view bytes) {
  writeFileAtomically(target, [bytes](const PieceWriter& write) { write(bytes); });
}

void writeFileAtomically(const fs::path& target, const std::function<void(const PieceWriter&)>& produce) {
  const fs::path temporary = temporaryCopyPath(target);
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) fail(target, "creating its folder", ec.value());
  try {
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd.valid()) fail(target, "creating " + temporary.string(), errno);
    produce([&](std::string_view piece) { writeAll(fd.get(), piece, target); });
    if (::fsync(fd.get()) != 0) fail(target, "syncing", errno);
    if (fd.close() != 0) fail(target, "closing", errno);
    if (::rename(temporary.c_str(), target.c_str()) != 0) fail(target, "renaming " + temporary.string(), errno);
  } catch (...) {
    // Only a regular file is ours to remove; anything else at that name stays.
    if (fs::is_regular_file(fs::symlink_status(temporary, ec))) fs::remove(temporary, ec);
    throw;
  }
  syncFolder(target.parent_path(), target);
}

void copyPackagedDatabase(const engine::Platform& platform, std::string_view fileName, const fs::path& target) {
  const fs::path packaged = fs::path(schema::kPackagedFolder) / fileName;
  const auto bytes = platform.readPackagedFile(packaged);
  if (!bytes) {
    throw DatabaseError(copyingTo(target),
                        "the packaged database " + (platform.assetsFolder() / packaged).string() + " cannot be read");
  }
  if (!std::string_view(*bytes).starts_with(kSqliteHeader)) {
    throw DatabaseError(copyingTo(target), "the packaged file " + (platform.assetsFolder() / packaged).string() +
                                               " is not an SQLite database");
  }
  writeFileAtomically(target, *bytes);
}

}  // namespace mesarion::data
