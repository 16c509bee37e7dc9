// One row of a running select, read by column position. Lives only during the
// row callback of GameDatabase::select; main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mesarion::engine::sqlite {
class Statement;
}

namespace mesarion::data {

class Row {
 public:
  Row(const engine::sqlite::Statement& statement, std::string_view sql, std::string_view file);

  // A value of another type, or one that does not fit 32 bits, throws FormatError.
  // A position the row does not have throws DatabaseError: the table does not
  // have the layout the game reads.
  std::int32_t getInt32(int position) const;
  std::string getString(int position) const;
  int columnCount() const;

 private:
  void checkPosition(int position) const;

  const engine::sqlite::Statement& statement_;
  std::string_view sql_;
  std::string_view file_;
};

}  // namespace mesarion::data
