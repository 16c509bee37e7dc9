#include "school/Sync.h"

#include <charconv>
#include <unordered_map>
#include <vector>

#include "data/Csv.h"
#include "school/Keys.h"

namespace mesarion::school::sync {

namespace {

using nlohmann::json;

// The kinds of record a table sends, and the table each kind's details go to.
enum class Kind { Answer, Level, Coins, Badge, Avatar, AvatarInUse };

struct KindName {
  Kind kind;
  std::string_view name;
};

constexpr KindName kKinds[] = {
    {Kind::Answer, "respuesta"}, {Kind::Level, "nivel"},   {Kind::Coins, "monedas"},
    {Kind::Badge, "medalla"},    {Kind::Avatar, "avatar"}, {Kind::AvatarInUse, "avatar_en_uso"},
};

// Numbers a child's game never comes near; anything past them is not a real record.
constexpr std::int64_t kMaxActivity = 1000;
constexpr std::int64_t kMaxLevel = 1000;
constexpr std::int64_t kMaxFigure = 100000;
constexpr std::int64_t kMaxStars = 3;
constexpr std::int64_t kMaxRecordScore = 1000000;
constexpr std::int64_t kMaxCoins = 100000;
constexpr std::size_t kMaxMomentBytes = 40;

// A record as checked, ready to store.
struct Record {
  std::int64_t sequence = 0;
  std::int64_t child = 0;
  Kind kind = Kind::Answer;
  std::string_view kindName;
  std::string moment;
  std::int64_t activity = 0;
  std::int64_t level = 0;
  std::string text;         // the question, the reason for coins, or the badge's or avatar's name
  std::int64_t number = 0;  // the figure, the stars or the coins
  std::int64_t score = 0;
  bool flag = false;  // right, or open
};

// Thrown while a batch is read; the batch is refused with this reason.
struct BadRecord {
  int status;
  std::string reason;
};

[[noreturn]] void bad(std::size_t index, const std::string& what, int status = 400) {
  throw BadRecord{status, "registro " + std::to_string(index) + ": " + what};
}

std::int64_t integer(const json& r, std::size_t index, const char* key, std::int64_t low, std::int64_t high) {
  const auto it = r.find(key);
  if (it == r.end() || !it->is_number_integer()) bad(index, std::string("falta el número '") + key + "'");
  const std::int64_t v = it->get<std::int64_t>();
  if (v < low || v > high) bad(index, std::string("'") + key + "' fuera de rango");
  return v;
}

std::string text(const json& r, std::size_t index, const char* key, std::size_t limit, bool mayBeEmpty = false) {
  const auto it = r.find(key);
  if (it == r.end() || !it->is_string()) bad(index, std::string("falta el texto '") + key + "'");
  std::string v = it->get<std::string>();
  if (v.size() > limit) bad(index, std::string("'") + key + "' demasiado largo");
  if (v.empty() && !mayBeEmpty) bad(index, std::string("'") + key + "' vacío");
  // PostgreSQL keeps no NUL in text, and a name must be readable text.
  if (!data::csv::isValidUtf8(v) || v.find('\0') != std::string::npos) {
    bad(index, std::string("'") + key + "' no es texto UTF-8");
  }
  return v;
}

bool flag(const json& r, std::size_t index, const char* key) {
  const auto it = r.find(key);
  if (it == r.end() || !it->is_boolean()) bad(index, std::string("falta el sí o no '") + key + "'");
  return it->get<bool>();
}

Kind kindOf(const std::string& name, std::size_t index) {
  for (const KindName& k : kKinds) {
    if (k.name == name) return k.kind;
  }
  bad(index, "tipo desconocido");
}

std::string_view nameOf(Kind kind) {
  for (const KindName& k : kKinds) {
    if (k.kind == kind) return k.name;
  }
  return {};
}

Record readRecord(const json& r, std::size_t index, const Table& table) {
  if (!r.is_object()) bad(index, "no es un objeto");
  // A table writes only its own records: one naming another table is refused whole.
  if (text(r, index, "mesa", kMaxNameBytes) != table.name) bad(index, "es de otra mesa", 403);
  Record out;
  out.sequence = integer(r, index, "secuencia", 1, INT64_MAX);
  out.child = integer(r, index, "alumno", 1, INT64_MAX);
  out.kind = kindOf(text(r, index, "tipo", kMaxNameBytes), index);
  out.kindName = nameOf(out.kind);
  out.moment = text(r, index, "momento", kMaxMomentBytes);
  switch (out.kind) {
    case Kind::Answer:
      out.activity = integer(r, index, "actividad", 0, kMaxActivity);
      out.level = integer(r, index, "nivel", 0, kMaxLevel);
      out.text = text(r, index, "pregunta", kMaxTextBytes);
      out.number = integer(r, index, "figura", 0, kMaxFigure);
      out.flag = flag(r, index, "correcta");
      break;
    case Kind::Level:
      out.activity = integer(r, index, "actividad", 0, kMaxActivity);
      out.level = integer(r, index, "nivel", 0, kMaxLevel);
      out.number = integer(r, index, "estrellas", 0, kMaxStars);
      out.score = integer(r, index, "record", 0, kMaxRecordScore);
      out.flag = flag(r, index, "abierto");
      break;
    case Kind::Coins:
      out.number = integer(r, index, "cantidad", -kMaxCoins, kMaxCoins);
      out.text = text(r, index, "motivo", kMaxNameBytes, true);
      break;
    case Kind::Badge:
    case Kind::Avatar:
    case Kind::AvatarInUse: out.text = text(r, index, "nombre", kMaxNameBytes); break;
  }
  return out;
}

std::vector<Record> readBatch(std::string_view body, const Table& table) {
  if (body.size() > kMaxBodyBytes) throw BadRecord{413, "el lote es demasiado grande"};
  const json doc = json::parse(body, nullptr, false);
  if (doc.is_discarded()) throw BadRecord{400, "el cuerpo no es JSON"};
  if (!doc.is_object() || !doc.contains("registros") || !doc["registros"].is_array()) {
    throw BadRecord{400, "falta la lista 'registros'"};
  }
  const json& list = doc["registros"];
  if (list.size() > kMaxRecordsPerBatch) throw BadRecord{413, "demasiados registros en un lote"};
  std::vector<Record> records;
  records.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) records.push_back(readRecord(list[i], i, table));
  return records;
}

std::string str(std::int64_t v) { return std::to_string(v); }

void storeDetails(pg::Connection& db, const Table& table, const Record& r) {
  const std::string mesa = str(table.id);
  switch (r.kind) {
    case Kind::Answer:
      db.exec(
          "INSERT INTO respuestas (mesa, secuencia, alumno, momento, actividad, nivel, pregunta, figura, correcta)"
          " VALUES ($1, $2, $3, $4::timestamptz, $5, $6, $7, $8, $9)",
          {mesa, str(r.sequence), str(r.child), r.moment, str(r.activity), str(r.level), r.text, str(r.number),
           r.flag ? "true" : "false"});
      break;
    case Kind::Level:
      db.exec(
          "INSERT INTO niveles (mesa, secuencia, alumno, momento, actividad, nivel, estrellas, record, abierto)"
          " VALUES ($1, $2, $3, $4::timestamptz, $5, $6, $7, $8, $9)",
          {mesa, str(r.sequence), str(r.child), r.moment, str(r.activity), str(r.level), str(r.number), str(r.score),
           r.flag ? "true" : "false"});
      break;
    case Kind::Coins:
      db.exec(
          "INSERT INTO monedas (mesa, secuencia, alumno, momento, cantidad, motivo)"
          " VALUES ($1, $2, $3, $4::timestamptz, $5, $6)",
          {mesa, str(r.sequence), str(r.child), r.moment, str(r.number), r.text});
      break;
    case Kind::Badge:
    case Kind::Avatar:
    case Kind::AvatarInUse:
      db.exec(
          "INSERT INTO logros (mesa, secuencia, alumno, momento, tipo, nombre)"
          " VALUES ($1, $2, $3, $4::timestamptz, $5, $6)",
          {mesa, str(r.sequence), str(r.child), r.moment, std::string(r.kindName), r.text});
      break;
  }
}

// Whether a failed statement was the batch's fault (4xx) rather than the server's.
std::optional<Reply> blameBatch(const pg::Error& e) {
  const std::string& s = e.state();
  if (s == pg::kForeignKeyViolation) return refuse(422, "un registro nombra un alumno que no existe");
  // 22xxx: data exceptions, such as a moment that is not a date.
  if (s.size() == 5 && s.starts_with("22")) return refuse(400, "un registro tiene un dato no válido: " + e.detail());
  return std::nullopt;
}

}  // namespace

Reply refuse(int status, std::string reason) { return Reply{status, json{{"error", std::move(reason)}}}; }

std::optional<Table> tableForKey(pg::Connection& db, std::string_view key) {
  if (key.empty() || key.size() > kMaxNameBytes) return std::nullopt;
  const pg::Result r =
      db.exec("SELECT id, nombre FROM mesas WHERE clave_hash = $1 AND revocada IS NULL", {keys::tableKeyHash(key)});
  if (r.rows() != 1) return std::nullopt;
  return Table{r.integer(0, 0), r.text(0, 1)};
}

Reply postBatch(pg::Connection& db, const Table& table, std::string_view body) {
  std::vector<Record> records;
  try {
    records = readBatch(body, table);
  } catch (const BadRecord& e) {
    return refuse(e.status, e.reason);
  }
  std::int64_t kept = 0;
  std::int64_t repeated = 0;
  try {
    pg::Transaction t(db);
    for (const Record& r : records) {
      // A record already kept, from this batch sent before or from an earlier one, changes nothing.
      const pg::Result head = db.exec(
          "INSERT INTO registros (mesa, secuencia, alumno, tipo, momento) VALUES ($1, $2, $3, $4, $5::timestamptz)"
          " ON CONFLICT (mesa, secuencia) DO NOTHING",
          {str(table.id), str(r.sequence), str(r.child), std::string(r.kindName), r.moment});
      if (head.affected() == 0) {
        ++repeated;
        continue;
      }
      storeDetails(db, table, r);
      ++kept;
    }
    // Last, so that the table's row is held for as short a time as can be.
    db.exec("UPDATE mesas SET vista = now() WHERE id = $1", {str(table.id)});
    t.commit();
  } catch (const pg::Error& e) {
    if (auto reply = blameBatch(e)) return *reply;
    throw;
  }
  return Reply{200, json{{"guardados", kept}, {"repetidos", repeated}}};
}

Reply roster(pg::Connection& db, const Table& table) {
  const std::string mesa = str(table.id);
  json classes = json::array();
  const pg::Result c = db.exec("SELECT id, nombre FROM clases ORDER BY nombre, id");
  for (int i = 0; i < c.rows(); ++i) {
    classes.push_back(json{{"nombre", c.text(i, 1)}, {"alumnos", json::array()}});
  }
  // Every child, with the sum of their coins at the other tables and their avatar chosen last anywhere.
  const pg::Result children = db.exec(
      "SELECT a.id, a.nombre, cl.nombre,"
      " (SELECT coalesce(sum(cantidad), 0) FROM monedas m WHERE m.alumno = a.id AND m.mesa <> $1),"
      " (SELECT l.nombre FROM logros l JOIN registros r USING (mesa, secuencia)"
      "  WHERE l.alumno = a.id AND l.tipo = 'avatar_en_uso' ORDER BY l.momento DESC, r.orden DESC LIMIT 1)"
      " FROM alumnos a JOIN clases cl ON cl.id = a.clase ORDER BY cl.nombre, cl.id, a.nombre, a.id",
      {mesa});
  std::size_t at = 0;
  std::unordered_map<std::int64_t, json*> byId;
  for (int i = 0; i < children.rows(); ++i) {
    while (at < classes.size() && classes[at]["nombre"] != children.text(i, 2)) ++at;
    if (at == classes.size()) break;
    json child{{"id", children.integer(i, 0)},
               {"nombre", children.text(i, 1)},
               {"otras_mesas",
                {{"monedas", children.integer(i, 3)},
                 {"niveles", json::array()},
                 {"medallas", json::array()},
                 {"avatares", json::array()}}},
               {"avatar_en_uso", children.isNull(i, 4) ? json(nullptr) : json(children.text(i, 4))}};
    classes[at]["alumnos"].push_back(std::move(child));
  }
  for (auto& cl : classes) {
    for (auto& child : cl["alumnos"]) byId.emplace(child["id"].get<std::int64_t>(), &child);
  }
  const auto find = [&](std::int64_t id) -> json* {
    const auto it = byId.find(id);
    return it == byId.end() ? nullptr : it->second;
  };
  // The best of each level at the other tables; open there is open.
  const pg::Result levels = db.exec(
      "SELECT alumno, actividad, nivel, max(estrellas), max(record), bool_or(abierto) FROM niveles"
      " WHERE mesa <> $1 GROUP BY alumno, actividad, nivel ORDER BY alumno, actividad, nivel",
      {mesa});
  for (int i = 0; i < levels.rows(); ++i) {
    if (json* child = find(levels.integer(i, 0))) {
      (*child)["otras_mesas"]["niveles"].push_back(json{{"actividad", levels.integer(i, 1)},
                                                        {"nivel", levels.integer(i, 2)},
                                                        {"estrellas", levels.integer(i, 3)},
                                                        {"record", levels.integer(i, 4)},
                                                        {"abierto", levels.boolean(i, 5)}});
    }
  }
  const pg::Result earned = db.exec(
      "SELECT DISTINCT alumno, tipo, nombre FROM logros WHERE mesa <> $1 AND tipo IN ('medalla', 'avatar')"
      " ORDER BY alumno, tipo, nombre",
      {mesa});
  for (int i = 0; i < earned.rows(); ++i) {
    if (json* child = find(earned.integer(i, 0))) {
      (*child)["otras_mesas"][earned.text(i, 1) == "medalla" ? "medallas" : "avatares"].push_back(earned.text(i, 2));
    }
  }
  db.exec("UPDATE mesas SET vista = now() WHERE id = $1", {mesa});
  return Reply{200, json{{"mesa", table.name}, {"clases", std::move(classes)}}};
}

Reply ownRecords(pg::Connection& db, const Table& table, std::string_view name, std::string_view child) {
  if (name != table.name) return refuse(403, "una mesa solo puede leer sus propios registros");
  std::int64_t id = 0;
  if (!child.empty()) {
    const auto [end, ec] = std::from_chars(child.data(), child.data() + child.size(), id);
    if (ec != std::errc() || end != child.data() + child.size() || id <= 0) return refuse(400, "alumno no válido");
  }
  const pg::Result r = db.exec(
      "SELECT count(*), coalesce(max(secuencia), 0) FROM registros WHERE mesa = $1 AND ($2::bigint IS NULL OR alumno = "
      "$2)",
      {str(table.id), child.empty() ? pg::Param() : pg::Param(str(id))});
  return Reply{200, json{{"mesa", table.name}, {"registros", r.integer(0, 0)}, {"ultima_secuencia", r.integer(0, 1)}}};
}

}  // namespace mesarion::school::sync
