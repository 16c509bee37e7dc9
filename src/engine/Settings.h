// The stored player settings: signed 32-bit integers under case-sensitive text
// keys, kept in an SQLite file in the writable data folder. Every set() is on
// disk before it returns. Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/Sqlite.h"

namespace mesarion::engine {

class Settings {
 public:
  // Opens (or creates) the file. A damaged file is reported, moved aside and
  // replaced by an empty one.
  explicit Settings(const std::filesystem::path& file);

  bool has(std::string_view key);
  // 0 when the key is absent.
  std::int32_t get(std::string_view key);
  void set(std::string_view key, std::int32_t value);
  void deleteAll();

  const std::filesystem::path& file() const { return file_; }

  static constexpr const char* kFileName = "settings.db";

 private:
  void open();

  std::filesystem::path file_;
  sqlite::Connection db_;
  sqlite::Statement select_;
  sqlite::Statement upsert_;
};

// Moves a damaged file aside with a time stamp in its name; returns the new name.
std::filesystem::path setAsideDamagedFile(const std::filesystem::path& file);

}  // namespace mesarion::engine
