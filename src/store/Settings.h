// The stored player settings: signed 32-bit integers under case-sensitive text
// keys, kept in an SQLite file in the writable data folder. Every set() is on
// disk before it returns. A write that fails throws sqlite::Error, unless a
// StorageStatus is given to report to: then the game goes on without saving,
// on what it wrote, which is kept in memory while it is not on disk: the level
// a child chose is the level played, saved or not.
// Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "store/Sqlite.h"
#include "store/StorageStatus.h"

namespace mesarion::engine {

class Settings {
 public:
  // Opens (or creates) the file. A damaged file is reported, moved aside and
  // replaced by an empty one. A file this user may only read, or one on a full
  // disk, is read as it is.
  explicit Settings(const std::filesystem::path& file);

  bool has(std::string_view key);
  // 0 when the key is absent.
  std::int32_t get(std::string_view key);
  // False when the write failed and was reported to the StorageStatus; the
  // value is read back all the same.
  bool set(std::string_view key, std::int32_t value);
  // Adds `delta` to the stored value (0 when absent) in one statement, so that
  // another program's addition between a read and a write cannot be lost. The
  // new value, also when the write failed and was reported (saved() tells);
  // nothing when it would not fit 32 bits (the value stays as it was).
  std::optional<std::int32_t> add(std::string_view key, std::int32_t delta);
  // False when the write failed and was reported to the StorageStatus; every
  // key reads as absent all the same.
  bool deleteAll();
  // Whether what is read under `key` is what the file holds, not what a failed
  // write left in memory.
  bool saved(std::string_view key) const;

  // Failed writes are reported to `status` from now on instead of thrown.
  void reportTo(StorageStatus* status) { status_ = status; }
  // Whether the file takes a write: one is made in a transaction that is rolled
  // back. Empty when it does (or another program holds the file just now);
  // otherwise SQLite's reason.
  std::string checkWritable();
  // The connection, for pragmas (a size limit, a read-only switch).
  sqlite::Connection& connection() { return db_; }

  const std::filesystem::path& file() const { return file_; }

  static constexpr const char* kFileName = "settings.db";

 private:
  void open();
  void openReadOnly();
  void prepareStatements();
  // Runs `write`, with what earlier failed writes left in memory; a failure goes
  // to the status when there is one.
  template <class Write>
  bool guardedWrite(std::string_view statement, Write&& write);
  template <class Write>
  void writeWithUnsaved(Write& write);
  void upsert(std::string_view key, std::int32_t value);
  void rollBack();
  // The value in the file; nothing when the key is absent there.
  std::optional<std::int32_t> stored(std::string_view key);
  // The value the game reads: the unsaved one, else the file's.
  std::optional<std::int32_t> current(std::string_view key);

  std::filesystem::path file_;
  sqlite::Connection db_;
  sqlite::Statement select_;
  sqlite::Statement upsert_;
  sqlite::Statement add_;
  StorageStatus* status_ = nullptr;
  // Written while the file refused, and written again with the next write: these
  // values, and, after a deletion of every key, the absence of every key not among them.
  std::map<std::string, std::int32_t, std::less<>> unsaved_;
  bool unsavedDeletion_ = false;
};

// Moves a damaged file aside with a time stamp in its name; returns the new name.
std::filesystem::path setAsideDamagedFile(const std::filesystem::path& file);

}  // namespace mesarion::engine
