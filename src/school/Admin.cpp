#include "school/Admin.h"

#include <map>
#include <set>

#include "data/Csv.h"
#include "school/Keys.h"

namespace mesarion::school::admin {

namespace csv = data::csv;

namespace {

std::string checkedName(std::string name, std::string_view what) {
  if (name.empty()) throw Refused(std::string(what) + ": el nombre está vacío");
  if (name.size() > kMaxNameBytes) throw Refused(std::string(what) + ": el nombre es demasiado largo");
  if (!csv::isValidUtf8(name) || name.find('\0') != std::string::npos) {
    throw Refused(std::string(what) + ": el nombre no es texto UTF-8");
  }
  return name;
}

std::int64_t classId(pg::Connection& db, const std::string& name) {
  db.exec("INSERT INTO clases (nombre) VALUES ($1) ON CONFLICT (nombre) DO NOTHING", {name});
  return db.exec("SELECT id FROM clases WHERE nombre = $1", {name}).integer(0, 0);
}

std::string number(const pg::Result& r, int row, int column) { return csv::plainField(r.text(row, column)); }

// Header names compared without case, so "clase,nombre" from a hand-made file reads too.
bool sameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string enrolTable(pg::Connection& db, const std::string& name) {
  const std::string checked = checkedName(name, "mesa");
  const std::string key = keys::newTableKey();
  pg::Transaction t(db);
  const pg::Result existing = db.exec("SELECT revocada IS NULL FROM mesas WHERE nombre = $1 FOR UPDATE", {checked});
  if (existing.rows() == 1 && existing.boolean(0, 0)) {
    throw Refused("la mesa «" + checked + "» ya tiene una clave; para darle otra, revóquela antes (--revocar)");
  }
  db.exec(
      "INSERT INTO mesas (nombre, clave_hash) VALUES ($1, $2)"
      " ON CONFLICT (nombre) DO UPDATE SET clave_hash = $2, revocada = NULL",
      {checked, keys::tableKeyHash(key)});
  t.commit();
  return key;
}

void revokeTable(pg::Connection& db, const std::string& name) {
  const pg::Result r =
      db.exec("UPDATE mesas SET revocada = now(), clave_hash = NULL WHERE nombre = $1 AND revocada IS NULL", {name});
  if (r.affected() == 0) throw Refused("no hay ninguna mesa «" + name + "» con una clave en uso");
}

TeacherDone setTeacher(pg::Connection& db, const std::string& name, const std::string& password,
                       const std::vector<std::string>& classes) {
  const std::string checked = checkedName(name, "docente");
  if (password.size() < kMinPasswordBytes) {
    throw Refused("la contraseña necesita al menos " + std::to_string(kMinPasswordBytes) + " caracteres");
  }
  const std::string hash = keys::passwordHash(password);
  pg::Transaction t(db);
  // Two first accounts made at once must not both become the administrator.
  db.exec("LOCK TABLE docentes IN SHARE ROW EXCLUSIVE MODE");
  TeacherDone done;
  const pg::Result existing = db.exec("SELECT id, administrador FROM docentes WHERE nombre = $1", {checked});
  std::int64_t id = 0;
  if (existing.rows() == 1) {
    id = existing.integer(0, 0);
    done.administrator = existing.boolean(0, 1);
    db.exec("UPDATE docentes SET clave_hash = $2 WHERE id = $1", {std::to_string(id), hash});
  } else {
    done.created = true;
    done.administrator = db.exec("SELECT count(*) = 0 FROM docentes").boolean(0, 0);
    id = db.exec("INSERT INTO docentes (nombre, clave_hash, administrador) VALUES ($1, $2, $3) RETURNING id",
                 {checked, hash, done.administrator ? "true" : "false"})
             .integer(0, 0);
  }
  for (const std::string& c : classes) {
    const std::int64_t clase = classId(db, checkedName(c, "clase"));
    db.exec("INSERT INTO docentes_clases (docente, clase) VALUES ($1, $2) ON CONFLICT DO NOTHING",
            {std::to_string(id), std::to_string(clase)});
  }
  t.commit();
  return done;
}

ImportDone importChildren(pg::Connection& db, std::string_view csvText) {
  std::vector<csv::Record> records;
  try {
    records = csv::parse(csvText);
  } catch (const csv::Error& e) {
    throw Refused("línea " + std::to_string(e.line()) + ": " + e.what());
  }
  if (records.empty() || records[0].fields.size() < 2 || !sameWord(records[0].fields[0], "Clase") ||
      !sameWord(records[0].fields[1], "Nombre")) {
    throw Refused("la primera línea debe ser «Clase,Nombre»");
  }
  std::map<std::pair<std::string, std::string>, int> seen;
  std::vector<std::pair<std::string, std::string>> children;
  for (std::size_t i = 1; i < records.size(); ++i) {
    const csv::Record& r = records[i];
    const std::string where = "línea " + std::to_string(r.line);
    if (r.fields.size() != 2) throw Refused(where + ": se esperan dos columnas, Clase y Nombre");
    std::string clase = checkedName(csv::fromTextField(r.fields[0]), where);
    std::string name = checkedName(csv::fromTextField(r.fields[1]), where);
    const auto [it, fresh] = seen.emplace(std::make_pair(clase, name), r.line);
    if (!fresh) {
      throw Refused(where + ": «" + name + "» ya está en la clase «" + clase + "» (línea " +
                    std::to_string(it->second) + "); ponga algo que los distinga, como la inicial del apellido");
    }
    children.emplace_back(std::move(clase), std::move(name));
  }
  ImportDone done;
  pg::Transaction t(db);
  std::map<std::string, std::int64_t> classes;
  for (const auto& [clase, name] : children) {
    auto it = classes.find(clase);
    if (it == classes.end()) it = classes.emplace(clase, classId(db, clase)).first;
    const pg::Result r =
        db.exec("INSERT INTO alumnos (clase, nombre) VALUES ($1, $2) ON CONFLICT (clase, nombre) DO NOTHING",
                {std::to_string(it->second), name});
    (r.affected() == 1 ? done.added : done.alreadyThere) += 1;
  }
  t.commit();
  return done;
}

std::string exportChildren(pg::Connection& db) {
  std::string text = std::string(csv::kByteOrderMark) + csv::line({"Clase", "Nombre"});
  const pg::Result r = db.exec(
      "SELECT c.nombre, a.nombre FROM alumnos a JOIN clases c ON c.id = a.clase ORDER BY c.nombre, a.nombre, a.id");
  for (int i = 0; i < r.rows(); ++i) text += csv::line({csv::textField(r.text(i, 0)), csv::textField(r.text(i, 1))});
  return text;
}

std::string progressCsv(pg::Connection& db) {
  std::string text =
      std::string(csv::kByteOrderMark) +
      csv::line({"perfil", "actividad", "nivel", "estrellas", "record", "intentos", "aciertos", "medallas", "mesa"});
  // The best of each level at any table, and the table where the best was reached first.
  const pg::Result r = db.exec(
      "WITH mejor AS (SELECT DISTINCT ON (alumno, actividad, nivel) alumno, actividad, nivel, estrellas, mesa"
      "   FROM niveles ORDER BY alumno, actividad, nivel, estrellas DESC, record DESC, momento, mesa),"
      " record AS (SELECT alumno, actividad, nivel, max(record) AS record FROM niveles GROUP BY 1, 2, 3),"
      " intentos AS (SELECT alumno, actividad, nivel, count(*) AS intentos,"
      "   count(*) FILTER (WHERE correcta) AS aciertos FROM respuestas GROUP BY 1, 2, 3),"
      " medallas AS (SELECT alumno, count(DISTINCT nombre) AS medallas FROM logros WHERE tipo = 'medalla'"
      "   GROUP BY 1)"
      " SELECT a.nombre, m.actividad, m.nivel, m.estrellas, r.record, coalesce(i.intentos, 0),"
      "  coalesce(i.aciertos, 0), coalesce(b.medallas, 0), t.nombre"
      " FROM mejor m JOIN alumnos a ON a.id = m.alumno JOIN mesas t ON t.id = m.mesa"
      " JOIN record r USING (alumno, actividad, nivel)"
      " LEFT JOIN intentos i USING (alumno, actividad, nivel) LEFT JOIN medallas b ON b.alumno = m.alumno"
      " ORDER BY a.nombre, a.id, m.actividad, m.nivel");
  for (int i = 0; i < r.rows(); ++i) {
    text += csv::line({csv::textField(r.text(i, 0)), number(r, i, 1), number(r, i, 2), number(r, i, 3), number(r, i, 4),
                       number(r, i, 5), number(r, i, 6), number(r, i, 7), csv::textField(r.text(i, 8))});
  }
  return text;
}

std::string answersCsv(pg::Connection& db) {
  std::string text = std::string(csv::kByteOrderMark) +
                     csv::line({"momento", "perfil", "actividad", "nivel", "pregunta", "figura", "resultado", "mesa"});
  const pg::Result r = db.exec(
      "SELECT to_char(x.momento AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"'), a.nombre, x.actividad, x.nivel,"
      " x.pregunta, x.figura, x.correcta, t.nombre"
      " FROM respuestas x JOIN alumnos a ON a.id = x.alumno JOIN mesas t ON t.id = x.mesa"
      " ORDER BY x.momento, t.nombre, x.secuencia");
  for (int i = 0; i < r.rows(); ++i) {
    text += csv::line({csv::textField(r.text(i, 0)), csv::textField(r.text(i, 1)), number(r, i, 2), number(r, i, 3),
                       csv::textField(r.text(i, 4)), number(r, i, 5),
                       csv::plainField(r.boolean(i, 6) ? "correcta" : "incorrecta"), csv::textField(r.text(i, 7))});
  }
  return text;
}

}  // namespace mesarion::school::admin
