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

struct Placed {
  std::string_view name;
  int position;  // -1: anywhere
};

struct TableLayout {
  std::string_view table;
  // Columns read by position that no statement names.
  int leastColumns;
  std::initializer_list<Placed> columns;
};

// What the statement catalogue and the row readers rely on.
const TableLayout kLayouts[] = {
    {ta::kTable, 0, {{ta::kActividad, -1}, {ta::kNivelActividad, -1}, {ta::kPregunta, -1},
                     {ta::kRespuesta, -1}, {ta::kBadges, -1}}},
    {ni::kTable, 0, {{ni::kActividad, -1}, {ni::kEstrellas, ni::kPosEstrellas}, {ni::kNivel, ni::kPosNivel},
                     {ni::kEstado, ni::kPosEstado}, {ni::kRecord, -1}}},
    {ru::kTable, ru::kPosEstado + 1, {{ru::kId, ru::kPosId}, {ru::kEstado, ru::kPosEstado}}},
    {pt::kTable, pt::kPosEstadoProducto + 1, {{pt::kId, pt::kPosId}, {pt::kEstadoProducto, pt::kPosEstadoProducto}}},
};

// SQLite matches table and column names without regard to case.
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::vector<std::string> columnsOf(engine::sqlite::Connection& db, std::string_view table) {
  // The table names are our own constants, never outside text.
  auto info = db.prepare("PRAGMA table_info(" + std::string(table) + ")");
  std::vector<std::string> names;
  while (info.step()) names.push_back(info.getString(1));
  return names;
}

}  // namespace

std::string findSchemaProblem(engine::sqlite::Connection& db) {
  for (const TableLayout& layout : kLayouts) {
    const std::string table(layout.table);
    const std::vector<std::string> columns = columnsOf(db, layout.table);
    if (columns.empty()) return "the table " + table + " is missing";
    if (static_cast<int>(columns.size()) < layout.leastColumns) {
      return "the table " + table + " has " + std::to_string(columns.size()) + " columns, not at least " +
             std::to_string(layout.leastColumns);
    }
    for (const Placed& column : layout.columns) {
      const std::string name(column.name);
      if (column.position >= 0) {
        const auto at = static_cast<std::size_t>(column.position);
        if (at >= columns.size()) return "the table " + table + " has no column " + std::to_string(at);
        if (!sameName(columns[at], name)) {
          return "column " + std::to_string(at) + " of " + table + " is " + columns[at] + ", not " + name;
        }
        continue;
      }
      bool found = false;
      for (const auto& c : columns) found = found || sameName(c, name);
      if (!found) return "the table " + table + " has no column " + name;
    }
  }
  return {};
}

}  // namespace mesarion::data
