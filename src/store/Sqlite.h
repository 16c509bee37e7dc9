// Small RAII owners of SQLite handles. A Connection owns one sqlite3*, a
// Statement one sqlite3_stmt*; both are move-only. Use from one thread at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/Error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace mesarion::engine::sqlite {

// Another connection held the file past the wait: SQLite's busy or locked, from a
// primary or an extended result code.
bool isBusyCode(int code);

// A failing SQLite call: which call, SQLite's own message and its result code.
class Error : public ::mesarion::Error {
 public:
  Error(std::string call, std::string detail, int code)
      : ::mesarion::Error(std::move(call), std::move(detail)), code_(code) {}
  int code() const { return code_; }
  // SQLite says the file is damaged or is not a database at all.
  bool isDamagedFile() const;
  // SQLite says the file or its folder may not be written or opened for writing.
  bool isNoWriteAccess() const;
  // The disk had no room (SQLite's full, or the I/O error of a side file it could not make).
  bool isNoRoom() const;
  // Another connection held the file past the wait.
  bool isBusy() const;

 private:
  int code_;
};

// Immutable: read only, without the locks and side files that reading a WAL
// file needs, for a file this user may only read (in a folder they may only read).
enum class OpenMode { ReadWriteCreate, ReadWrite, ReadOnly, Immutable };

class Statement;

class Connection {
 public:
  Connection() = default;
  Connection(const std::filesystem::path& file, OpenMode mode);
  ~Connection();
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* get() const { return db_; }
  bool isOpen() const { return db_ != nullptr; }
  void close();

  // Runs statements that return no rows.
  void exec(std::string_view sql);
  Statement prepare(std::string_view sql);
  // The first column of the first row as an integer, or nothing when there is no row.
  std::optional<std::int64_t> scalar(std::string_view sql);
  int changes() const;
  // Whether this connection may write its file: a table made in a transaction that is
  // rolled back. Empty when it may (or when another program is writing just now,
  // which says nothing of this one), else SQLite's reason.
  std::string writeProblem();
  const std::filesystem::path& file() const { return file_; }

 private:
  sqlite3* db_ = nullptr;
  std::filesystem::path file_;
};

class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  sqlite3_stmt* get() const { return stmt_; }
  explicit operator bool() const { return stmt_ != nullptr; }

  // Advances to the next row; false when the rows are done.
  bool step();
  void reset();
  void bind(int index, std::int64_t value);
  void bind(int index, std::string_view text);

  int columnCount() const;
  bool isNull(int column) const;
  // Typed reads by position; a position past the row or a value of another
  // storage class throws Error, as a reader's cast failure would.
  std::int32_t getInt32(int column) const;
  std::int64_t getInt64(int column) const;
  std::string getString(int column) const;

 private:
  void checkColumn(int column) const;
  sqlite3_stmt* stmt_ = nullptr;
  sqlite3* db_ = nullptr;
};

}  // namespace mesarion::engine::sqlite
