#include "engine/Settings.h"

#include <chrono>
#include <ctime>

#include "engine/Log.h"

namespace mesarion::engine {

namespace fs = std::filesystem;

namespace {

// SQLite finds these files by the database's name, so leftovers would be taken as belonging to the
// new database at the same path. A missing one is no error.
void removeSidecars(const fs::path& file) {
  std::error_code ec;
  fs::remove(fs::path(file.string() + "-wal"), ec);
  fs::remove(fs::path(file.string() + "-shm"), ec);
  fs::remove(fs::path(file.string() + "-journal"), ec);
}

}  // namespace

fs::path setAsideDamagedFile(const fs::path& file) {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  fs::path aside = file;
  aside += std::string(".damaged-") + stamp;
  std::error_code ec;
  // The stamp counts whole seconds, so a second file set aside within the same second gets "-1"
  // and the next "-2"; without this, rename could overwrite the earlier one.
  for (int n = 1; fs::exists(aside, ec); ++n) {
    aside = file;
    aside += std::string(".damaged-") + stamp + "-" + std::to_string(n);
  }
  fs::rename(file, aside, ec);
  // A file that cannot be renamed is deleted instead, to free the path for a new database.
  if (ec) fs::remove(file, ec);
  removeSidecars(file);
  return aside;
}

Settings::Settings(const fs::path& file) : file_(file) {
  std::error_code ec;
  fs::create_directories(file_.parent_path(), ec);
  try {
    open();
  } catch (const sqlite::Error& e) {
    if (!e.isDamagedFile()) throw;
    select_ = {};
    upsert_ = {};
    db_.close();
    const fs::path aside = setAsideDamagedFile(file_);
    log::error("The settings file " + file_.string() + " is damaged (" + e.what() +
               "); it was moved to " + aside.string() + " and the settings start empty");
    open();
  }
}

void Settings::open() {
  db_ = sqlite::Connection(file_, sqlite::OpenMode::ReadWriteCreate);
  // WAL with full sync: a set() survives a crash or a power cut once it returns.
  db_.exec("PRAGMA journal_mode=WAL");
  db_.exec("PRAGMA synchronous=FULL");
  db_.exec("CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)");
  sqlite::Statement quick = db_.prepare("PRAGMA quick_check");
  if (quick.step() && quick.getString(0) != "ok") {
    throw sqlite::Error("quick_check of " + file_.string(), quick.getString(0), 11 /*CORRUPT*/);
  }
  select_ = db_.prepare("SELECT value FROM settings WHERE key = ?1");
  upsert_ = db_.prepare(
      "INSERT INTO settings (key, value) VALUES (?1, ?2) "
      "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
}

bool Settings::has(std::string_view key) {
  select_.reset();
  select_.bind(1, key);
  const bool found = select_.step();
  select_.reset();
  return found;
}

// A missing key reads as 0, the same as a stored 0; has() tells them apart.
std::int32_t Settings::get(std::string_view key) {
  select_.reset();
  select_.bind(1, key);
  std::int32_t value = 0;
  if (select_.step()) {
    const std::int64_t raw = select_.getInt64(0);
    // The column can hold 64 bits, so a stored 2147483648 reads as 0 and is not wrapped to a
    // negative number.
    value = raw < INT32_MIN || raw > INT32_MAX ? 0 : static_cast<std::int32_t>(raw);
  }
  // Ends the read, since a statement left on its row would keep its read transaction open.
  select_.reset();
  return value;
}

void Settings::set(std::string_view key, std::int32_t value) {
  upsert_.reset();
  upsert_.bind(1, key);
  upsert_.bind(2, static_cast<std::int64_t>(value));
  upsert_.step();
  upsert_.reset();
}

void Settings::deleteAll() { db_.exec("DELETE FROM settings"); }

}  // namespace mesarion::engine
