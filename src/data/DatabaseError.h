// The two errors of the game database. DatabaseError: a statement that cannot
// be prepared or run, or a database file that cannot be found, copied or
// opened; its call names the file and, for a statement, the statement.
// FormatError: a value of a row that cannot be read as the wanted type; the
// readers that ask for it log it and go on with the next row. Any thread.
#pragma once

#include <string>

#include "common/Error.h"
#include "store/Sqlite.h"

namespace mesarion::data {

class DatabaseError : public Error {
 public:
  DatabaseError(std::string call, std::string detail, int code = 0)
      : Error(std::move(call), std::move(detail)), code_(code) {}
  // SQLite's result code, 0 when the failure is not SQLite's.
  int code() const { return code_; }
  // Another connection held the file past the wait (SQLITE_BUSY or SQLITE_LOCKED).
  bool isBusy() const { return engine::sqlite::isBusyCode(code_); }

 private:
  int code_;
};

class FormatError : public Error {
 public:
  using Error::Error;
};

}  // namespace mesarion::data
