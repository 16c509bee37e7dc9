#include "school/Migrations.h"

#include <array>
#include <string_view>

namespace mesarion::school {

namespace {

// Any number the school's database alone uses; it keeps two starting servers apart.
constexpr std::string_view kMigrationLock = "SELECT pg_advisory_xact_lock(7342158901)";

constexpr std::string_view kVersionTable =
    "CREATE TABLE IF NOT EXISTS esquema (id integer PRIMARY KEY CHECK (id = 1), version integer NOT NULL)";

// Step n brings the schema from version n-1 to n. Never change a step that has shipped:
// add one.
constexpr std::array<std::string_view, 2> kSteps = {
    // 1: the tables, the teachers, the classes and their children, and the records the
    // tables send. A record is kept once per (mesa, secuencia); its kind's own table
    // holds what it says.
    R"sql(
CREATE TABLE mesas (
  id bigserial PRIMARY KEY,
  nombre text NOT NULL UNIQUE,
  clave_hash text UNIQUE,
  creada timestamptz NOT NULL DEFAULT now(),
  revocada timestamptz,
  vista timestamptz
);
CREATE TABLE clases (
  id bigserial PRIMARY KEY,
  nombre text NOT NULL UNIQUE
);
CREATE TABLE docentes (
  id bigserial PRIMARY KEY,
  nombre text NOT NULL UNIQUE,
  clave_hash text NOT NULL,
  administrador boolean NOT NULL DEFAULT false,
  creado timestamptz NOT NULL DEFAULT now()
);
CREATE TABLE docentes_clases (
  docente bigint NOT NULL REFERENCES docentes ON DELETE CASCADE,
  clase bigint NOT NULL REFERENCES clases ON DELETE CASCADE,
  PRIMARY KEY (docente, clase)
);
CREATE TABLE sesiones (
  id_hash text PRIMARY KEY,
  docente bigint NOT NULL REFERENCES docentes ON DELETE CASCADE,
  csrf text NOT NULL,
  creada timestamptz NOT NULL DEFAULT now(),
  caduca timestamptz NOT NULL
);
CREATE INDEX sesiones_caduca ON sesiones (caduca);
CREATE TABLE entradas_fallidas (
  nombre text NOT NULL,
  direccion text NOT NULL,
  momento timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX entradas_fallidas_nombre ON entradas_fallidas (nombre, momento);
CREATE INDEX entradas_fallidas_direccion ON entradas_fallidas (direccion, momento);
CREATE TABLE alumnos (
  id bigserial PRIMARY KEY,
  clase bigint NOT NULL REFERENCES clases,
  nombre text NOT NULL,
  UNIQUE (clase, nombre)
);
CREATE TABLE registros (
  orden bigserial UNIQUE,
  mesa bigint NOT NULL REFERENCES mesas,
  secuencia bigint NOT NULL CHECK (secuencia > 0),
  alumno bigint NOT NULL REFERENCES alumnos,
  tipo text NOT NULL,
  momento timestamptz NOT NULL,
  recibido timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (mesa, secuencia)
);
CREATE INDEX registros_alumno ON registros (alumno, orden);
CREATE TABLE respuestas (
  mesa bigint NOT NULL,
  secuencia bigint NOT NULL,
  alumno bigint NOT NULL REFERENCES alumnos,
  momento timestamptz NOT NULL,
  actividad integer NOT NULL,
  nivel integer NOT NULL,
  pregunta text NOT NULL,
  figura integer NOT NULL,
  correcta boolean NOT NULL,
  PRIMARY KEY (mesa, secuencia),
  FOREIGN KEY (mesa, secuencia) REFERENCES registros (mesa, secuencia)
);
CREATE INDEX respuestas_alumno ON respuestas (alumno, momento);
CREATE INDEX respuestas_pregunta ON respuestas (pregunta);
CREATE TABLE niveles (
  mesa bigint NOT NULL,
  secuencia bigint NOT NULL,
  alumno bigint NOT NULL REFERENCES alumnos,
  momento timestamptz NOT NULL,
  actividad integer NOT NULL,
  nivel integer NOT NULL,
  estrellas integer NOT NULL,
  record integer NOT NULL,
  abierto boolean NOT NULL,
  PRIMARY KEY (mesa, secuencia),
  FOREIGN KEY (mesa, secuencia) REFERENCES registros (mesa, secuencia)
);
CREATE INDEX niveles_alumno ON niveles (alumno, actividad, nivel);
CREATE TABLE monedas (
  mesa bigint NOT NULL,
  secuencia bigint NOT NULL,
  alumno bigint NOT NULL REFERENCES alumnos,
  momento timestamptz NOT NULL,
  cantidad integer NOT NULL,
  motivo text NOT NULL,
  PRIMARY KEY (mesa, secuencia),
  FOREIGN KEY (mesa, secuencia) REFERENCES registros (mesa, secuencia)
);
CREATE INDEX monedas_alumno ON monedas (alumno);
CREATE TABLE logros (
  mesa bigint NOT NULL,
  secuencia bigint NOT NULL,
  alumno bigint NOT NULL REFERENCES alumnos,
  momento timestamptz NOT NULL,
  tipo text NOT NULL CHECK (tipo IN ('medalla', 'avatar', 'avatar_en_uso')),
  nombre text NOT NULL,
  PRIMARY KEY (mesa, secuencia),
  FOREIGN KEY (mesa, secuencia) REFERENCES registros (mesa, secuencia)
);
CREATE INDEX logros_alumno ON logros (alumno, tipo);
)sql",
    // 2: each class's own questions, in the CSV of `mesarion preguntas`, for the tables
    // to take at their next sync; the answers indexed for the teacher's pages.
    R"sql(
CREATE TABLE contenidos (
  clase bigint PRIMARY KEY REFERENCES clases ON DELETE CASCADE,
  preguntas text NOT NULL,
  cuantas integer NOT NULL,
  cambiado timestamptz NOT NULL DEFAULT now(),
  docente bigint REFERENCES docentes ON DELETE SET NULL
);
-- Each child's first try at each question, read in order for the teacher's pages.
CREATE INDEX respuestas_primera ON respuestas (alumno, pregunta, momento, mesa, secuencia);
)sql",
};

}  // namespace

NewerSchemaError::NewerSchemaError(int found, int known)
    : mesarion::Error("mesarion-escuela",
                      "la base de datos es de una versión más nueva de mesarion-escuela (esquema " +
                          std::to_string(found) + "; este programa conoce hasta el " + std::to_string(known) +
                          "). Instale la versión nueva de mesarion-escuela; la base de datos no se ha tocado."),
      found_(found) {}

int schemaVersion() { return static_cast<int>(kSteps.size()); }

int databaseVersion(pg::Connection& db) {
  const pg::Result exists = db.exec("SELECT to_regclass('esquema') IS NOT NULL");
  if (!exists.boolean(0, 0)) return 0;
  const pg::Result r = db.exec("SELECT version FROM esquema WHERE id = 1");
  return r.rows() == 0 ? 0 : static_cast<int>(r.integer(0, 0));
}

void migrate(pg::Connection& db) {
  // Each step is a transaction of its own, so a failure leaves the last whole version.
  for (;;) {
    pg::Transaction t(db);
    db.exec(kMigrationLock);
    db.exec(kVersionTable);
    const int version = databaseVersion(db);
    if (version > schemaVersion()) throw NewerSchemaError(version, schemaVersion());
    if (version == schemaVersion()) {
      t.commit();
      return;
    }
    db.script(std::string(kSteps[static_cast<std::size_t>(version)]));
    db.exec("INSERT INTO esquema (id, version) VALUES (1, $1) ON CONFLICT (id) DO UPDATE SET version = $1",
            {std::to_string(version + 1)});
    t.commit();
  }
}

}  // namespace mesarion::school
