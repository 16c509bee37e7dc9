#include "store/Settings.h"

#include <chrono>
#include <ctime>

#include "common/Log.h"

namespace mesarion::engine {

namespace fs = std::filesystem;

namespace {

void removeSidecars(const fs::path& file) {
  std::error_code ec;
  fs::remove(fs::path(file.string() + "-wal"), ec);
  fs::remove(fs::path(file.string() + "-shm"), ec);
  fs::remove(fs::path(file.string() + "-journal"), ec);
}

std::optional<std::int32_t> sumIn32Bits(std::int32_t value, std::int32_t delta) {
  const std::int64_t sum = static_cast<std::int64_t>(value) + delta;
  if (sum < INT32_MIN || sum > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(sum);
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
  for (int n = 1; fs::exists(aside, ec); ++n) {
    aside = file;
    aside += std::string(".damaged-") + stamp + "-" + std::to_string(n);
  }
  fs::rename(file, aside, ec);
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
    if ((e.isNoWriteAccess() || e.isNoRoom()) && fs::exists(file_, ec)) {
      // The player may read the file but not write it (or the disk is full): the game
      // plays on the stored settings, and the write check at start-up says that nothing is saved.
      openReadOnly();
      log::warning("The settings file " + file_.string() + " cannot be written (" + e.what() +
                   "); it is read as it is");
      return;
    }
    if (!e.isDamagedFile()) throw;
    select_ = {};
    upsert_ = {};
    add_ = {};
    db_.close();
    const fs::path aside = setAsideDamagedFile(file_);
    log::error("The settings file " + file_.string() + " is damaged (" + e.what() + "); it was moved to " +
               aside.string() + " and the settings start empty");
    open();
  }
}

void Settings::openReadOnly() {
  select_ = {};
  upsert_ = {};
  add_ = {};
  db_ = sqlite::Connection(file_, sqlite::OpenMode::Immutable);
  prepareStatements();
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
  prepareStatements();
}

void Settings::prepareStatements() {
  select_ = db_.prepare("SELECT value FROM settings WHERE key = ?1");
  upsert_ = db_.prepare(
      "INSERT INTO settings (key, value) VALUES (?1, ?2) "
      "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  // The sum is checked in 64 bits by SQLite: a result outside 32 bits updates no
  // row and returns none.
  add_ = db_.prepare(
      "INSERT INTO settings (key, value) VALUES (?1, ?2) "
      "ON CONFLICT(key) DO UPDATE SET value = value + excluded.value "
      "WHERE value + excluded.value BETWEEN -2147483648 AND 2147483647 "
      "RETURNING value");
}

void Settings::upsert(std::string_view key, std::int32_t value) {
  upsert_.reset();
  upsert_.bind(1, key);
  upsert_.bind(2, static_cast<std::int64_t>(value));
  try {
    upsert_.step();
  } catch (...) {
    upsert_.reset();
    throw;
  }
  upsert_.reset();
}

void Settings::rollBack() {
  try {
    db_.exec("ROLLBACK");
  } catch (const sqlite::Error&) {
    // SQLite ended the transaction itself when the failure was one it cannot go on from.
  }
}

template <class Write>
void Settings::writeWithUnsaved(Write& write) {
  if (!unsavedDeletion_ && unsaved_.empty()) {
    write();
    return;
  }
  // What failed before goes to the file with this write, all or none: once the
  // file takes writes again it holds the game's values, not only the latest one.
  db_.exec("BEGIN IMMEDIATE");
  try {
    if (unsavedDeletion_) db_.exec("DELETE FROM settings");
    for (const auto& [key, value] : unsaved_) upsert(key, value);
    write();
    db_.exec("COMMIT");
  } catch (...) {
    rollBack();
    throw;
  }
  unsaved_.clear();
  unsavedDeletion_ = false;
}

template <class Write>
bool Settings::guardedWrite(std::string_view statement, Write&& write) {
  try {
    writeWithUnsaved(write);
    return true;
  } catch (const sqlite::Error& e) {
    if (status_ == nullptr) throw;
    status_->writeFailed(file_, "the statement \"" + std::string(statement) + "\" failed: " + e.what());
    return false;
  }
}

std::optional<std::int32_t> Settings::stored(std::string_view key) {
  select_.reset();
  select_.bind(1, key);
  std::optional<std::int32_t> value;
  if (select_.step()) {
    const std::int64_t raw = select_.getInt64(0);
    value = raw < INT32_MIN || raw > INT32_MAX ? 0 : static_cast<std::int32_t>(raw);
  }
  select_.reset();
  return value;
}

std::optional<std::int32_t> Settings::current(std::string_view key) {
  if (const auto it = unsaved_.find(key); it != unsaved_.end()) return it->second;
  if (unsavedDeletion_) return std::nullopt;
  return stored(key);
}

bool Settings::has(std::string_view key) { return current(key).has_value(); }

std::int32_t Settings::get(std::string_view key) { return current(key).value_or(0); }

bool Settings::saved(std::string_view key) const { return !unsavedDeletion_ && !unsaved_.contains(key); }

bool Settings::set(std::string_view key, std::int32_t value) {
  const std::string statement = "set " + std::string(key) + " = " + std::to_string(value);
  const bool written = guardedWrite(statement, [&] { upsert(key, value); });
  if (!written) unsaved_.insert_or_assign(std::string(key), value);
  return written;
}

std::optional<std::int32_t> Settings::add(std::string_view key, std::int32_t delta) {
  const auto past32Bits = [&] {
    log::warning("The setting " + std::string(key) + " was left as it was: adding " + std::to_string(delta) +
                 " would go past the 32-bit range");
  };
  if (!saved(key)) {
    // The file does not hold the game's value: the sum is the game's, written whole.
    const std::optional<std::int32_t> sum = sumIn32Bits(current(key).value_or(0), delta);
    if (!sum) {
      past32Bits();
      return std::nullopt;
    }
    set(key, *sum);
    return sum;
  }
  const std::string statement = "add " + std::to_string(delta) + " to " + std::string(key);
  std::optional<std::int32_t> sum;
  const bool written = guardedWrite(statement, [&] {
    add_.reset();
    add_.bind(1, key);
    add_.bind(2, static_cast<std::int64_t>(delta));
    try {
      if (add_.step()) sum = add_.getInt32(0);
      // The rest of the rows: RETURNING writes when the statement runs to its end.
      while (add_.step()) {
      }
    } catch (...) {
      add_.reset();
      throw;
    }
    add_.reset();
  });
  if (!written) {
    sum = sumIn32Bits(stored(key).value_or(0), delta);
    if (sum) unsaved_.insert_or_assign(std::string(key), *sum);
  }
  if (!sum) past32Bits();
  return sum;
}

std::string Settings::checkWritable() { return db_.writeProblem(); }

bool Settings::deleteAll() {
  // Nothing written before matters after the deletion.
  unsaved_.clear();
  unsavedDeletion_ = false;
  const bool written = guardedWrite("DELETE FROM settings", [&] { db_.exec("DELETE FROM settings"); });
  unsavedDeletion_ = !written;
  return written;
}

}  // namespace mesarion::engine
