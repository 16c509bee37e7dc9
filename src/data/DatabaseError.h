// The two errors of the game database. DatabaseError: a statement that cannot
// be prepared or run, or a database file that cannot be found, copied or
// opened; its text names the file and, for a statement, the statement.
// FormatError: a value of a row that cannot be read as the wanted type; the
// readers that ask for it log it and go on with the next row. Any thread.
#pragma once

#include <stdexcept>
#include <string>

namespace mesarion::data {

class DatabaseError : public std::runtime_error {
 public:
  explicit DatabaseError(const std::string& what, int code = 0) : std::runtime_error(what), code_(code) {}
  // SQLite's result code, 0 when the failure is not SQLite's.
  int code() const { return code_; }
  // Another connection held the file past the wait (SQLITE_BUSY or SQLITE_LOCKED).
  bool isBusy() const { return code_ == 5 || code_ == 6; }

 private:
  int code_;
};

class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace mesarion::data
