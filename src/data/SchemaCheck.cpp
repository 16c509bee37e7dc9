#include "data/SchemaCheck.h"

#include <strings.h>

#include <initializer_list>
#include <string_view>
#include <vector>

#include "data/Schema.h"

namespace mesarion::data {

namespace {

namespace ta = schema::tabla_actividades;
namespace ni = schema::niveles;
namespace ru = schema::rewards_user;
namespace pt = schema::productos_tienda;

// What a row reader takes from a column: the declared type must give SQLite's
// matching affinity, and every stored value must be of that storage class.
enum class Kind { Integer, Text };

struct Placed {
  std::string_view name;
  int position;  // -1: anywhere
  Kind kind;
};

// A column read by position that no statement names.
struct ReadAt {
  int position;
  Kind kind;
};

// leastColumns of 0 sets no minimum. The lists do not own their elements, which live as long as
// the kLayouts array they initialise.
struct TableLayout {
  std::string_view table;
  // Columns read by position that no statement names.
  int leastColumns;
  std::initializer_list<Placed> columns;
  std::initializer_list<ReadAt> readAt;
};

constexpr Kind kInt = Kind::Integer;
constexpr Kind kText = Kind::Text;

// What the statement catalogue and the row readers rely on.
const TableLayout kLayouts[] = {
    {ta::kTable,
     0,
     {{ta::kActividad, -1, kInt},
      {ta::kNivelActividad, -1, kInt},
      {ta::kPregunta, -1, kText},
      {ta::kRespuesta, -1, kInt},
      {ta::kBadges, -1, kInt}},
     {}},
    {ni::kTable,
     0,
     {{ni::kActividad, -1, kInt},
      {ni::kEstrellas, ni::kPosEstrellas, kInt},
      {ni::kNivel, ni::kPosNivel, kInt},
      {ni::kEstado, ni::kPosEstado, kInt},
      {ni::kRecord, -1, kInt}},
     {}},
    {ru::kTable,
     ru::kPosEstado + 1,
     {{ru::kId, ru::kPosId, kInt}, {ru::kEstado, ru::kPosEstado, kInt}},
     {{ru::kPosDescripcion, kText}, {ru::kPosImagen, kInt}}},
    {pt::kTable,
     pt::kPosEstadoProducto + 1,
     {{pt::kId, pt::kPosId, kInt}, {pt::kEstadoProducto, pt::kPosEstadoProducto, kInt}},
     {{pt::kPosNombre, kText}, {pt::kPosPrecio, kInt}}},
};

// SQLite matches table and column names without regard to case.
bool sameName(std::string_view a, std::string_view b) {
  // The sizes must agree first: comparing only the first 5 characters would make "Nivel" equal to
  // "NivelActividad".
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

struct Column {
  std::string name;
  std::string declaredType;
};

std::vector<Column> columnsOf(engine::sqlite::Connection& db, std::string_view table) {
  // The table names are our own constants, never outside text.
  auto info = db.prepare("PRAGMA table_info(" + std::string(table) + ")");
  std::vector<Column> columns;
  while (info.step()) columns.push_back({info.getString(1), info.isNull(2) ? std::string() : info.getString(2)});
  return columns;
}

bool contains(std::string_view text, std::string_view word) {
  if (word.size() > text.size()) return false;
  for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
    if (sameName(text.substr(at, word.size()), word)) return true;
  }
  return false;
}

// SQLite's affinity rules for a declared type, in their order.
bool hasAffinity(std::string_view declared, Kind kind) {
  // INT is tested before the text words, as SQLite does, and anywhere in the type: "BIGINT" is an
  // integer, and so would be "CHARINT". "VARCHAR(20)" falls through to the text test.
  if (contains(declared, "INT")) return kind == Kind::Integer;
  if (contains(declared, "CHAR") || contains(declared, "CLOB") || contains(declared, "TEXT")) {
    return kind == Kind::Text;
  }
  // These types fit neither kind: a column with no type or BLOB converts nothing on storing, and a
  // REAL one turns whole numbers into floating point.
  if (declared.empty() || contains(declared, "BLOB") || contains(declared, "REAL") || contains(declared, "FLOA") ||
      contains(declared, "DOUB")) {
    return false;
  }
  return kind == Kind::Integer;  // NUMERIC affinity keeps whole numbers as integers
}

// A column name read from the file, written as an SQL identifier that no text can leave.
std::string asIdentifier(std::string_view name) {
  std::string text = "\"";
  // Quotes inside the name are doubled, so a"b becomes "a""b"; spaces and keywords need no more
  // than the outer quotes.
  for (char c : name) text += c == '"' ? std::string("\"\"") : std::string(1, c);
  return text + "\"";
}

// Besides wording messages, these are compared with the result of SQLite's typeof, so they must
// stay spelled as it spells them.
const char* kindName(Kind kind) { return kind == Kind::Integer ? "integer" : "text"; }

// The declaration alone is not enough: an ordinary SQLite table accepts the text 'abc' in an
// INTEGER column and keeps it as text. So the stored values are counted as well.
std::string typeProblem(engine::sqlite::Connection& db, const std::string& table, const Column& column, Kind kind) {
  if (!hasAffinity(column.declaredType, kind)) {
    return "the column " + column.name + " of " + table + " is declared '" + column.declaredType + "', not " +
           (kind == Kind::Integer ? "INTEGER" : "TEXT");
  }
  // A NULL has typeof 'null' and therefore counts as a wrong value, for both kinds.
  const auto wrong = db.scalar("SELECT count(*) FROM " + table + " WHERE typeof(" + asIdentifier(column.name) +
                               ") <> '" + kindName(kind) + "'");
  if (wrong.value_or(0) > 0) {
    return "the column " + column.name + " of " + table + " holds " + std::to_string(*wrong) + " values that are not " +
           kindName(kind);
  }
  return {};
}

std::string layoutProblem(engine::sqlite::Connection& db, const TableLayout& layout) {
  const std::string table(layout.table);
  const std::vector<Column> columns = columnsOf(db, layout.table);
  if (columns.empty()) return "the table " + table + " is missing";
  if (static_cast<int>(columns.size()) < layout.leastColumns) {
    return "the table " + table + " has " + std::to_string(columns.size()) + " columns, not at least " +
           std::to_string(layout.leastColumns);
  }
  for (const Placed& placed : layout.columns) {
    const std::string name(placed.name);
    const Column* found = nullptr;
    // A fixed position matters because `select *` readers take values by index: one column
    // inserted before Estrellas would shift every later one. The name at that index must match,
    // even if the right name exists elsewhere in the table.
    if (placed.position >= 0) {
      const auto at = static_cast<std::size_t>(placed.position);
      if (at >= columns.size()) return "the table " + table + " has no column " + std::to_string(at);
      if (!sameName(columns[at].name, name)) {
        return "column " + std::to_string(at) + " of " + table + " is " + columns[at].name + ", not " + name;
      }
      found = &columns[at];
    } else {
      for (const auto& c : columns) {
        if (found == nullptr && sameName(c.name, name)) found = &c;
      }
      if (found == nullptr) return "the table " + table + " has no column " + name;
    }
    if (std::string problem = typeProblem(db, table, *found, placed.kind); !problem.empty()) return problem;
  }
  // No statement names these columns, so their names are free; only their existence and type are
  // checked.
  for (const ReadAt& read : layout.readAt) {
    const auto at = static_cast<std::size_t>(read.position);
    if (at >= columns.size()) return "the table " + table + " has no column " + std::to_string(at);
    if (std::string problem = typeProblem(db, table, columns[at], read.kind); !problem.empty()) return problem;
  }
  return {};
}

}  // namespace

// Later tables are not looked at once one fails, so mending one problem can bring up the next.
std::string findSchemaProblem(engine::sqlite::Connection& db) {
  for (const TableLayout& layout : kLayouts) {
    if (std::string problem = layoutProblem(db, layout); !problem.empty()) return problem;
  }
  return {};
}

}  // namespace mesarion::data
