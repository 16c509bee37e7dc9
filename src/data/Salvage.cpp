#include "data/Salvage.h"

#include <array>
#include <string_view>

#include "data/QuestionBank.h"

namespace mesarion::data {

namespace fs = std::filesystem;
namespace sqlite = engine::sqlite;

namespace {

// The child's own rows, kept row by row.
constexpr std::array<std::string_view, 5> kProgressTables = {"Niveles", "RewardsUser", "ProductosTienda", "Respuestas",
                                                             "Repaso"};
// The question bank, kept only whole: half a bank would leave levels without questions.
constexpr std::array<std::string_view, 3> kBankTables = {"TablaActividades", "Actividades", "Contenido"};

struct Column {
  std::string name;
  bool integer = false;
  std::string fallback;  // SQL of the column's default; empty: none, the row depends on it
};

std::string identifier(std::string_view name) {
  std::string text = "\"";
  for (char c : name) text += c == '"' ? std::string("\"\"") : std::string(1, c);
  return text + "\"";
}

bool hasTable(sqlite::Connection& db, std::string_view schema, std::string_view table) {
  auto q =
      db.prepare("SELECT count(*) FROM " + std::string(schema) + ".sqlite_master WHERE type = 'table' AND name = ?1");
  q.bind(1, table);
  return q.step() && q.getInt64(0) > 0;
}

bool hasColumn(sqlite::Connection& db, std::string_view schema, std::string_view table, std::string_view column) {
  auto q = db.prepare("SELECT count(*) FROM " + std::string(schema) + ".pragma_table_info(?1) WHERE name = ?2");
  q.bind(1, table);
  q.bind(2, column);
  return q.step() && q.getInt64(0) > 0;
}

// The columns of the fresh file's table that the damaged one has too, with the
// fresh file's types and defaults (the packaged layout, our own text).
std::vector<Column> sharedColumns(sqlite::Connection& db, std::string_view table) {
  std::vector<Column> columns;
  auto info = db.prepare("SELECT name, type, dflt_value, pk FROM main.pragma_table_info(?1) ORDER BY cid");
  info.bind(1, table);
  while (info.step()) {
    Column c;
    c.name = info.getString(0);
    const std::string type = info.isNull(1) ? std::string() : info.getString(1);
    c.integer = type.find("INT") != std::string::npos;
    if (!info.isNull(2)) c.fallback = info.getString(2);
    if (hasColumn(db, "viejo", table, c.name)) columns.push_back(c);
  }
  return columns;
}

std::string readable(const Column& c) {
  return "typeof(" + identifier(c.name) + ") = '" + (c.integer ? "integer" : "text") + "'";
}

std::int64_t count(sqlite::Connection& db, const std::string& sql) { return db.scalar(sql).value_or(0); }

std::string plural(std::int64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// Rows of `table` that read take the place of the fresh file's row of the same
// key; `whole` first empties the fresh table, for a bank that is kept as one.
void keepRows(sqlite::Connection& db, std::string_view table, SalvageReport& report, bool whole) {
  const std::vector<Column> columns = sharedColumns(db, table);
  if (columns.empty()) return;
  const std::string from = "viejo." + identifier(table);
  std::string keys = "1";
  std::string names;
  std::string values;
  for (const Column& c : columns) {
    if (!names.empty()) {
      names += ", ";
      values += ", ";
    }
    names += identifier(c.name);
    if (c.fallback.empty()) {
      keys += " AND " + readable(c);
      values += identifier(c.name);
    } else {
      values += "CASE WHEN " + readable(c) + " THEN " + identifier(c.name) + " ELSE " + c.fallback + " END AS " +
                identifier(c.name);
    }
  }
  const std::int64_t rows = count(db, "SELECT count(*) FROM " + from);
  const std::int64_t kept = count(db, "SELECT count(*) FROM " + from + " WHERE " + keys);
  for (const Column& c : columns) {
    if (c.fallback.empty()) continue;
    const std::int64_t bad =
        count(db, "SELECT count(*) FROM " + from + " WHERE " + keys + " AND NOT (" + readable(c) + ")");
    if (bad > 0) {
      report.lost.push_back(plural(bad, "valor", "valores") + " de " + std::string(table) + "." + c.name + " (queda" +
                            (bad == 1 ? "" : "n") + " en " + c.fallback + ")");
    }
  }
  if (kept < rows) {
    report.lost.push_back(plural(rows - kept, "fila", "filas") + " de " + std::string(table) +
                          " (queda lo que trae el juego)");
  }
  if (whole) db.exec("DELETE FROM main." + identifier(table));
  db.exec("INSERT OR REPLACE INTO main." + identifier(table) + " (" + names + ") SELECT " + names + " FROM (SELECT " +
          values + ", " + keys + " AS legible FROM " + from + ") WHERE legible ORDER BY rowid");
}

// Whether every row of every column the bank shares with the fresh file reads.
// A table an older layout lacks is no fault: the fresh file's stays.
bool bankReadsWhole(sqlite::Connection& db) {
  if (!hasTable(db, "viejo", kBankTables[0])) return false;
  for (std::string_view table : kBankTables) {
    if (!hasTable(db, "viejo", table)) continue;
    for (const Column& c : sharedColumns(db, table)) {
      if (count(db, "SELECT count(*) FROM viejo." + identifier(table) + " WHERE NOT (" + readable(c) + ")") > 0) {
        return false;
      }
    }
  }
  return true;
}

void keepBank(sqlite::Connection& db, SalvageReport& report) {
  if (!bankReadsWhole(db)) {
    report.lost.push_back("las preguntas (se usan las del juego)");
    return;
  }
  for (std::string_view table : kBankTables) {
    SalvageReport none;
    if (hasTable(db, "viejo", table)) keepRows(db, table, none, true);
  }
}

class Attached {
 public:
  Attached(sqlite::Connection& db, const fs::path& file) : db_(db) {
    auto attach = db_.prepare("ATTACH DATABASE ?1 AS viejo");
    attach.bind(1, file.string());
    attach.step();
  }
  ~Attached() {
    try {
      db_.exec("DETACH DATABASE viejo");
    } catch (const sqlite::Error&) {
      // The connection is closed with the game; nothing is left to undo.
    }
  }
  Attached(const Attached&) = delete;
  Attached& operator=(const Attached&) = delete;

 private:
  sqlite::Connection& db_;
};

}  // namespace

bool holdsProgress(sqlite::Connection& db, const fs::path& damaged) {
  std::error_code ec;
  if (!fs::is_regular_file(damaged, ec)) return false;
  Attached attached(db, damaged);
  return hasTable(db, "viejo", "Niveles");
}

SalvageReport salvageInto(sqlite::Connection& fresh, const fs::path& damaged) {
  SalvageReport report;
  std::error_code ec;
  if (!fs::is_regular_file(damaged, ec)) return report;
  Attached attached(fresh, damaged);
  fresh.exec("BEGIN IMMEDIATE");
  try {
    keepBank(fresh, report);
    for (std::string_view table : kProgressTables) {
      if (hasTable(fresh, "viejo", table)) keepRows(fresh, table, report, false);
    }
    syncLevels(fresh);
    fresh.exec("COMMIT");
  } catch (...) {
    try {
      fresh.exec("ROLLBACK");
    } catch (const sqlite::Error&) {
      // The first failure is the one reported.
    }
    throw;
  }
  return report;
}

}  // namespace mesarion::data
