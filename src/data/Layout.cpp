#include "data/Layout.h"

#include <array>
#include <string>

namespace mesarion::data {

namespace sqlite = engine::sqlite;

namespace {

constexpr std::string_view kSchoolOutbox =
    "CREATE TABLE IF NOT EXISTS EscuelaAlumno ("
    " id INTEGER PRIMARY KEY CHECK (id = 1), Alumno INTEGER NOT NULL, Fusionando INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS Bandeja ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, Tipo TEXT NOT NULL, Datos TEXT NOT NULL,"
    " Enviado INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX IF NOT EXISTS BandejaPorEnviar ON Bandeja (Enviado, id);"
    "CREATE TRIGGER IF NOT EXISTS BandejaRespuesta AFTER INSERT ON Respuestas"
    " WHEN (SELECT Fusionando FROM EscuelaAlumno) = 0 BEGIN"
    " INSERT INTO Bandeja (Tipo, Datos) VALUES ('respuesta', json_object('momento', NEW.Momento,"
    " 'actividad', NEW.Actividad, 'nivel', NEW.Nivel, 'pregunta', NEW.Pregunta, 'figura', NEW.Figura,"
    " 'correcta', json(CASE WHEN NEW.Correcta <> 0 THEN 'true' ELSE 'false' END))); END;"
    "CREATE TRIGGER IF NOT EXISTS BandejaNivel AFTER UPDATE OF Estrellas, Estado, Record ON Niveles"
    " WHEN (SELECT Fusionando FROM EscuelaAlumno) = 0 AND (NEW.Estrellas <> OLD.Estrellas"
    " OR NEW.Record <> OLD.Record OR (NEW.Estado <> 0) <> (OLD.Estado <> 0)) BEGIN"
    " INSERT INTO Bandeja (Tipo, Datos) VALUES ('nivel', json_object("
    " 'momento', strftime('%Y-%m-%dT%H:%M:%SZ', 'now'), 'actividad', NEW.Actividad,"
    " 'nivel', (SELECT count(*) FROM Niveles n WHERE n.Actividad = NEW.Actividad AND n.Nivel <= NEW.Nivel),"
    " 'estrellas', NEW.Estrellas, 'record', NEW.Record,"
    " 'abierto', json(CASE WHEN NEW.Estado <> 0 THEN 'true' ELSE 'false' END))); END;"
    "CREATE TRIGGER IF NOT EXISTS BandejaMedalla AFTER UPDATE OF Estado ON RewardsUser"
    " WHEN (SELECT Fusionando FROM EscuelaAlumno) = 0 AND NEW.Estado = 1 AND OLD.Estado <> 1 BEGIN"
    " INSERT INTO Bandeja (Tipo, Datos) VALUES ('medalla', json_object("
    " 'momento', strftime('%Y-%m-%dT%H:%M:%SZ', 'now'), 'nombre', NEW.Nombre)); END;"
    "CREATE TRIGGER IF NOT EXISTS BandejaAvatar AFTER UPDATE OF EstadoProducto ON ProductosTienda"
    " WHEN (SELECT Fusionando FROM EscuelaAlumno) = 0 AND NEW.EstadoProducto = 1 AND OLD.EstadoProducto <> 1 BEGIN"
    " INSERT INTO Bandeja (Tipo, Datos) VALUES ('avatar', json_object("
    " 'momento', strftime('%Y-%m-%dT%H:%M:%SZ', 'now'), 'nombre', NEW.Nombre)); END";

constexpr std::array kSteps = {
    // The teacher's progress counts answers by activity and level, and right ones
    // among them: one pass over this index in place of a scan per level.
    LayoutStep{1, "CREATE INDEX IF NOT EXISTS RespuestasPorNivel ON Respuestas (Actividad, Nivel, Correcta)"},
    // Questions may show things to count and give a hint after a miss; the
    // activities get names, a picture and a hint of their own. An older file's
    // one activity is named by the content update that follows.
    LayoutStep{2,
               "ALTER TABLE TablaActividades ADD COLUMN Dibujo TEXT NOT NULL DEFAULT '';"
               "ALTER TABLE TablaActividades ADD COLUMN Pista TEXT NOT NULL DEFAULT '';"
               "CREATE TABLE IF NOT EXISTS Actividades ("
               " id INTEGER PRIMARY KEY, Nombre TEXT NOT NULL, Dibujo TEXT NOT NULL DEFAULT '',"
               " Pista TEXT NOT NULL DEFAULT '');"
               "INSERT OR IGNORE INTO Actividades (id, Nombre)"
               " SELECT DISTINCT Actividad, 'Actividad ' || Actividad FROM TablaActividades"},
    // Each child's review list: the questions missed at the first try, kept
    // whole (text, answer, picture, hint) so that a changed bank cannot make
    // them ask something else.
    LayoutStep{3,
               "CREATE TABLE IF NOT EXISTS Repaso ("
               " id INTEGER PRIMARY KEY, Actividad INTEGER NOT NULL, Pregunta TEXT NOT NULL,"
               " Respuesta INTEGER NOT NULL, Dibujo TEXT NOT NULL DEFAULT '', Pista TEXT NOT NULL DEFAULT '',"
               " DiasBien INTEGER NOT NULL DEFAULT 0, UltimoDiaBien TEXT NOT NULL DEFAULT '',"
               " UNIQUE (Actividad, Pregunta, Respuesta))"},
    // A table in a school keeps what the child did in an outbox, written by the same
    // statement as the result itself (so in its transaction), until the school server
    // has it. Nothing is written while the file belongs to no child of a school
    // (EscuelaAlumno empty), nor while progress from other tables is merged in.
    LayoutStep{4, kSchoolOutbox},
};

std::int64_t lastVersion(std::span<const LayoutStep> steps) { return steps.empty() ? 0 : steps.back().version; }

void rollBack(sqlite::Connection& db) {
  try {
    db.exec("ROLLBACK");
  } catch (const sqlite::Error&) {
    // The step's own failure is the one reported.
  }
}

}  // namespace

std::span<const LayoutStep> layoutSteps() { return kSteps; }

std::int64_t currentLayoutVersion() { return lastVersion(kSteps); }

std::int64_t layoutVersionOf(sqlite::Connection& db) { return db.scalar("PRAGMA user_version").value_or(0); }

NewerLayout::NewerLayout(std::int64_t found, std::int64_t known)
    : Error("Reading the layout of the database", "it was written by a newer version of the game (layout " +
                                                      std::to_string(found) + ", this game knows up to " +
                                                      std::to_string(known) + "); update the game to play with it"),
      found_(found) {}

void refuseNewerLayout(sqlite::Connection& db, std::span<const LayoutStep> steps) {
  const std::int64_t found = layoutVersionOf(db);
  if (found > lastVersion(steps)) throw NewerLayout(found, lastVersion(steps));
}

int upgradeLayout(sqlite::Connection& db, std::span<const LayoutStep> steps) {
  refuseNewerLayout(db, steps);
  const std::int64_t from = layoutVersionOf(db);
  int ran = 0;
  for (const LayoutStep& step : steps) {
    if (step.version <= from) continue;
    db.exec("BEGIN IMMEDIATE");
    try {
      db.exec(std::string(step.sql));
      // The version is a number of ours, never text from the file.
      db.exec("PRAGMA user_version = " + std::to_string(step.version));
      db.exec("COMMIT");
    } catch (...) {
      rollBack(db);
      throw;
    }
    ++ran;
  }
  return ran;
}

}  // namespace mesarion::data
