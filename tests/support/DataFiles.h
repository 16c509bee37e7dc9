// Database files for the data tests, made from the same schema.sql and
// content.sql the build packages.
#pragma once

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "store/Sqlite.h"

namespace mesarion::testing {

inline std::string readSourceFile(const std::string& relative) {
  const std::filesystem::path file = std::filesystem::path(MESARION_SOURCE_DIR) / relative;
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string readBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void writeBytes(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

enum class Content { SchemaOnly, Shipped };

// A new database file with the game's tables, optionally the shipped rows, then `extraSql`.
inline void makeDatabase(const std::filesystem::path& file, Content content, std::string_view extraSql = "") {
  std::filesystem::create_directories(file.parent_path());
  engine::sqlite::Connection db(file, engine::sqlite::OpenMode::ReadWriteCreate);
  db.exec(readSourceFile("assets/db/schema.sql"));
  if (content == Content::Shipped) db.exec(readSourceFile("assets/db/content.sql"));
  if (!extraSql.empty()) db.exec(extraSql);
}

// The first value of a query on a file, read through a connection of its own.
inline std::int64_t queryInt(const std::filesystem::path& file, std::string_view sql) {
  engine::sqlite::Connection db(file, engine::sqlite::OpenMode::ReadOnly);
  return db.scalar(sql).value_or(-1);
}

// The first value of a query on a file as text, "<no row>" when there is none.
inline std::string queryText(const std::filesystem::path& file, std::string_view sql) {
  engine::sqlite::Connection db(file, engine::sqlite::OpenMode::ReadOnly);
  engine::sqlite::Statement row = db.prepare(sql);
  return row.step() ? row.getString(0) : std::string("<no row>");
}

// How many levels the shipped content holds, across its activities, and how
// many of them activity 1 has: counted from the packaged files themselves.
inline std::int64_t shippedCount(std::string_view sql) {
  engine::sqlite::Connection db(":memory:", engine::sqlite::OpenMode::ReadWriteCreate);
  db.exec(readSourceFile("assets/db/schema.sql"));
  db.exec(readSourceFile("assets/db/content.sql"));
  return db.scalar(sql).value_or(-1);
}
inline int shippedLevels() {
  static const auto levels = static_cast<int>(shippedCount("SELECT count(*) FROM Niveles"));
  return levels;
}
inline int shippedLevelsOfActivity1() {
  static const auto levels = static_cast<int>(shippedCount("SELECT count(*) FROM Niveles WHERE Actividad = 1"));
  return levels;
}

namespace {
// Parameterised cases print as their names, not as bytes.
template <class T>
requires requires(const T& c) { std::string_view(c.name); }
void PrintTo(const T& c, std::ostream* os) { *os << c.name; }
}  // namespace

}  // namespace mesarion::testing
