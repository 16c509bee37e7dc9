#include "store/Sqlite.h"

#include <sqlite3.h>

#include <utility>

namespace mesarion::engine::sqlite {

namespace {

[[noreturn]] void fail(sqlite3* db, const char* call, int code) {
  throw Error(call, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code), code);
}

// A file: URI for the path, every byte outside the unreserved set percent-encoded,
// so no character of the path can add a parameter.
std::string immutableUri(const std::filesystem::path& file) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (const unsigned char c : std::filesystem::absolute(file).string()) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                       c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 0xf];
    }
  }
  return uri + "?immutable=1";
}

}  // namespace

bool Error::isNoWriteAccess() const {
  const int primary = code_ & 0xff;
  return primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM;
}

bool Error::isNoRoom() const {
  const int primary = code_ & 0xff;
  return primary == SQLITE_FULL || primary == SQLITE_IOERR;
}

bool isBusyCode(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool Error::isBusy() const { return isBusyCode(code_); }

bool Error::isDamagedFile() const {
  const int primary = code_ & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

Connection::Connection(const std::filesystem::path& file, OpenMode mode) : file_(file) {
  int flags = SQLITE_OPEN_FULLMUTEX;
  switch (mode) {
    case OpenMode::ReadWriteCreate: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    case OpenMode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case OpenMode::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
    case OpenMode::Immutable: flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI; break;
  }
  const std::string name = mode == OpenMode::Immutable ? immutableUri(file) : file.string();
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string detail = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    throw Error("sqlite3_open_v2 of " + file.string(), std::move(detail), rc);
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, 2000);
  db_ = db;
}

Connection::~Connection() { close(); }

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), file_(std::move(other.file_)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    db_ = std::exchange(other.db_, nullptr);
    file_ = std::move(other.file_);
  }
  return *this;
}

void Connection::close() {
  if (db_ != nullptr) sqlite3_close_v2(std::exchange(db_, nullptr));
}

void Connection::exec(std::string_view sql) {
  const std::string text(sql);
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    std::string detail = message != nullptr ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    throw Error("sqlite3_exec", std::move(detail), rc);
  }
}

Statement Connection::prepare(std::string_view sql) { return Statement(db_, sql); }

std::optional<std::int64_t> Connection::scalar(std::string_view sql) {
  Statement st(db_, sql);
  if (!st.step() || st.isNull(0)) return std::nullopt;
  return st.getInt64(0);
}

int Connection::changes() const { return sqlite3_changes(db_); }

std::string Connection::writeProblem() {
  try {
    exec("BEGIN IMMEDIATE");
  } catch (const Error& e) {
    return e.isBusy() ? std::string() : std::string(e.what());
  }
  std::string problem;
  try {
    exec("CREATE TABLE mesarion_write_probe (x INTEGER)");
  } catch (const Error& e) {
    problem = e.what();
  }
  try {
    exec("ROLLBACK");
  } catch (const Error& e) {
    if (problem.empty()) problem = e.what();
  }
  return problem;
}

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  if (db == nullptr) throw Error("sqlite3_prepare_v2", "the database is not open", SQLITE_MISUSE);
  const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
  if (rc != SQLITE_OK) fail(db, "sqlite3_prepare_v2", rc);
}

Statement::~Statement() {
  if (stmt_ != nullptr) sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)), db_(other.db_) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    if (stmt_ != nullptr) sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
    db_ = other.db_;
  }
  return *this;
}

bool Statement::step() {
  if (stmt_ == nullptr) return false;
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail(db_, "sqlite3_step", rc);
}

void Statement::reset() {
  if (stmt_ != nullptr) sqlite3_reset(stmt_);
}

void Statement::bind(int index, std::int64_t value) {
  const int rc = sqlite3_bind_int64(stmt_, index, value);
  if (rc != SQLITE_OK) fail(db_, "sqlite3_bind_int64", rc);
}

void Statement::bind(int index, std::string_view text) {
  const int rc = sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) fail(db_, "sqlite3_bind_text", rc);
}

int Statement::columnCount() const { return stmt_ != nullptr ? sqlite3_column_count(stmt_) : 0; }

void Statement::checkColumn(int column) const {
  if (stmt_ == nullptr || column < 0 || column >= sqlite3_data_count(stmt_)) {
    throw Error("sqlite3_data_count", "column " + std::to_string(column) + " is not in the row", SQLITE_RANGE);
  }
}

bool Statement::isNull(int column) const {
  checkColumn(column);
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::int64_t Statement::getInt64(int column) const {
  checkColumn(column);
  if (sqlite3_column_type(stmt_, column) != SQLITE_INTEGER) {
    throw Error("sqlite3_column_int64", "column " + std::to_string(column) + " is not an integer", SQLITE_MISMATCH);
  }
  return sqlite3_column_int64(stmt_, column);
}

std::int32_t Statement::getInt32(int column) const {
  const std::int64_t v = getInt64(column);
  if (v < INT32_MIN || v > INT32_MAX) {
    throw Error("sqlite3_column_int64", "column " + std::to_string(column) + " does not fit 32 bits", SQLITE_MISMATCH);
  }
  return static_cast<std::int32_t>(v);
}

std::string Statement::getString(int column) const {
  checkColumn(column);
  if (sqlite3_column_type(stmt_, column) != SQLITE_TEXT) {
    throw Error("sqlite3_column_text", "column " + std::to_string(column) + " is not text", SQLITE_MISMATCH);
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return text != nullptr ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                         : std::string();
}

}  // namespace mesarion::engine::sqlite
