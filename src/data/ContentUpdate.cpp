#include "data/ContentUpdate.h"

#include <array>
#include <string>
#include <string_view>

#include "data/Layout.h"
#include "data/QuestionBank.h"

namespace mesarion::data {

namespace fs = std::filesystem;
namespace sqlite = engine::sqlite;

namespace {

// Tables that later layouts added; an older player's database gets them from the source.
constexpr std::array<std::string_view, 2> kAddedTables = {"Contenido", "Respuestas"};

bool hasTable(sqlite::Connection& db, std::string_view schema, std::string_view table) {
  auto q =
      db.prepare("SELECT count(*) FROM " + std::string(schema) + ".sqlite_master WHERE type = 'table' AND name = ?1");
  q.bind(1, table);
  return q.step() && q.getInt64(0) > 0;
}

// A table the source lacks as well is skipped without an error.
void createMissingTables(sqlite::Connection& db) {
  for (const std::string_view table : kAddedTables) {
    if (hasTable(db, "main", table)) continue;
    auto definition = db.prepare("SELECT sql FROM fuente.sqlite_master WHERE type = 'table' AND name = ?1");
    definition.bind(1, table);
    if (!definition.step()) continue;
    const std::string sql = definition.getString(0);
    // Only a plain table definition is run, never whatever else a file might hold.
    if (!sql.starts_with("CREATE TABLE " + std::string(table)) || sql.find(';') != std::string::npos) continue;
    // SQLite stores the definition without a schema name, so the new table lands in main.
    db.exec(sql);
  }
}

// Without the table or its row 1 the result is version 0, not propia, so any packaged bank with a
// positive version counts as newer.
ContentVersion versionIn(sqlite::Connection& db, std::string_view schema) {
  if (!hasTable(db, schema, "Contenido")) return {};
  auto q = db.prepare("SELECT Version, Propia FROM " + std::string(schema) + ".Contenido WHERE id = 1");
  if (!q.step()) return {};
  return {q.getInt64(0), q.getInt64(1) != 0};
}

bool hasColumn(sqlite::Connection& db, std::string_view schema, std::string_view table, std::string_view column) {
  auto q = db.prepare("SELECT count(*) FROM " + std::string(schema) + ".pragma_table_info(?1) WHERE name = ?2");
  q.bind(1, table);
  q.bind(2, column);
  return q.step() && q.getInt64(0) > 0;
}

// The pictures and hints go along when both files have them: a packaged file of
// an older game has none to give, and the player's file has them once its layout is current.
bool bothHavePictures(sqlite::Connection& db) {
  return hasColumn(db, "main", "TablaActividades", "Dibujo") && hasColumn(db, "fuente", "TablaActividades", "Dibujo") &&
         hasColumn(db, "main", "TablaActividades", "Pista") && hasColumn(db, "fuente", "TablaActividades", "Pista");
}

void takeActivities(sqlite::Connection& db) {
  if (!hasTable(db, "main", "Actividades") || !hasTable(db, "fuente", "Actividades")) return;
  db.exec(
      "DELETE FROM main.Actividades;"
      "INSERT INTO main.Actividades (id, Nombre, Dibujo, Pista) "
      "SELECT id, Nombre, Dibujo, Pista FROM fuente.Actividades;");
}

void takeContent(sqlite::Connection& db) {
  db.exec("DELETE FROM main.TablaActividades");
  if (bothHavePictures(db)) {
    db.exec(
        "INSERT INTO main.TablaActividades (Actividad, NivelActividad, Pregunta, Respuesta, Badges, Dibujo, Pista) "
        "SELECT Actividad, NivelActividad, Pregunta, Respuesta, Badges, Dibujo, Pista FROM fuente.TablaActividades "
        "ORDER BY id");
  } else {
    db.exec(
        "INSERT INTO main.TablaActividades (Actividad, NivelActividad, Pregunta, Respuesta, Badges) "
        "SELECT Actividad, NivelActividad, Pregunta, Respuesta, Badges FROM fuente.TablaActividades ORDER BY id");
  }
  takeActivities(db);
  db.exec(
      "INSERT OR IGNORE INTO main.RewardsUser (id, Nombre, Descripcion, Imagen, Estado) "
      "SELECT id, Nombre, Descripcion, Imagen, 0 FROM fuente.RewardsUser;"
      "INSERT OR IGNORE INTO main.ProductosTienda (id, Nombre, Precio, EstadoProducto) "
      "SELECT id, Nombre, Precio, 0 FROM fuente.ProductosTienda;");
  syncLevels(db);
  db.exec(
      "INSERT OR REPLACE INTO main.Contenido (id, Version, Propia) "
      "SELECT id, Version, Propia FROM fuente.Contenido WHERE id = 1");
}

// Detaches the source however the update ends.
class Attached {
 public:
  Attached(sqlite::Connection& db, const fs::path& file) : db_(db) {
    auto attach = db_.prepare("ATTACH DATABASE ?1 AS fuente");
    attach.bind(1, file.string());
    attach.step();
  }
  ~Attached() {
    try {
      db_.exec("DETACH DATABASE fuente");
    } catch (const sqlite::Error&) {
      // Nothing is left to undo: the connection closes with the scene.
    }
  }
  Attached(const Attached&) = delete;
  Attached& operator=(const Attached&) = delete;

 private:
  sqlite::Connection& db_;
};

template <class Work>
void inTransaction(sqlite::Connection& db, const Work& work) {
  db.exec("BEGIN IMMEDIATE");
  try {
    work();
    db.exec("COMMIT");
  } catch (...) {
    try {
      db.exec("ROLLBACK");
    } catch (const sqlite::Error&) {
      // The first failure is the one reported.
    }
    throw;
  }
}

}  // namespace

ContentVersion contentVersionOf(sqlite::Connection& db) { return versionIn(db, "main"); }

// Packaged 5 replaces packaged 3 but not a teacher's bank of any version; a teacher's 2 replaces a
// teacher's 7, since there only a difference counts.
bool shouldTakeContent(const ContentVersion& source, const ContentVersion& target) {
  if (source.propia) return !target.propia || target.version != source.version;
  return !target.propia && source.version > target.version;
}

bool updateContentFrom(sqlite::Connection& db, const fs::path& source) {
  // ATTACH would make an empty database at a path where none is.
  std::error_code ec;
  if (!fs::is_regular_file(source, ec)) return false;
  Attached attached(db, source);
  const ContentVersion from = versionIn(db, "fuente");
  const bool needsTables = [&] {
    for (const std::string_view t : kAddedTables) {
      if (!hasTable(db, "main", t)) return true;
    }
    return false;
  }();
  const bool take = shouldTakeContent(from, versionIn(db, "main"));
  if (needsTables) inTransaction(db, [&] { createMissingTables(db); });
  // The content is written in the game's own layout: an older file gets the
  // columns the new questions fill before they are copied (and before a
  // teacher's questions are written into it).
  upgradeLayout(db);
  if (take) inTransaction(db, [&] { takeContent(db); });
  return take;
}

// Falls back to the packaged bank when the main database is absent, unreadable or not stamped
// propia.
fs::path contentSourceFor(const fs::path& packaged, const fs::path& mainDatabase) {
  std::error_code ec;
  if (mainDatabase.empty() || !fs::is_regular_file(mainDatabase, ec)) return packaged;
  try {
    sqlite::Connection main(mainDatabase, sqlite::OpenMode::ReadOnly);
    return contentVersionOf(main).propia ? mainDatabase : packaged;
  } catch (const sqlite::Error&) {
    return packaged;
  }
}

}  // namespace mesarion::data
