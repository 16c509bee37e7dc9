#include "data/Row.h"

#include "data/DatabaseError.h"
#include "store/Sqlite.h"

namespace mesarion::data {

// The texts of sql and file are held as views, so they must outlive the Row; they serve only to
// word errors.
Row::Row(const engine::sqlite::Statement& statement, std::string_view sql, std::string_view file)
    : statement_(statement), sql_(sql), file_(file) {}

int Row::columnCount() const { return statement_.columnCount(); }

// Positions count from 0: a row of 5 columns takes 0 to 4, and 5 throws.
void Row::checkPosition(int position) const {
  if (position < 0 || position >= statement_.columnCount()) {
    throw DatabaseError("Reading a row of \"" + std::string(sql_) + "\" from the database " + std::string(file_),
                        "it has " + std::to_string(statement_.columnCount()) + " columns and no column " +
                            std::to_string(position) + "; the table does not have the expected layout");
  }
}

std::int32_t Row::getInt32(int position) const {
  checkPosition(position);
  try {
    return statement_.getInt32(position);
  } catch (const engine::sqlite::Error& e) {
    throw FormatError("A row of \"" + std::string(sql_) + "\" cannot be read", e.what());
  }
}

std::string Row::getString(int position) const {
  checkPosition(position);
  try {
    return statement_.getString(position);
  } catch (const engine::sqlite::Error& e) {
    throw FormatError("A row of \"" + std::string(sql_) + "\" cannot be read", e.what());
  }
}

}  // namespace mesarion::data
