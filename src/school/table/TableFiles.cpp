#include "school/table/TableFiles.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace mesarion::school {

namespace fs = std::filesystem;
namespace sqlite = engine::sqlite;

std::optional<std::string> readWholeFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeAtomically(const fs::path& file, const std::string& text) {
  const fs::path partial = file.string() + ".parcial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) throw std::runtime_error("no se puede escribir " + file.string());
  }
  fs::rename(partial, file);
}

bool hasTable(sqlite::Connection& db, std::string_view name) {
  auto s = db.prepare("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1");
  s.bind(1, name);
  return s.step() && s.getInt64(0) > 0;
}

void rollBack(sqlite::Connection& db) {
  try {
    db.exec("ROLLBACK");
  } catch (const sqlite::Error&) {
    // The failure that led here is the one reported.
  }
}

}  // namespace mesarion::school
