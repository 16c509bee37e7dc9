#include "school/table/SchoolSync.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <map>
#include <set>
#include <sstream>

#include "common/Log.h"
#include "data/PlayerKeys.h"
#include "data/Profiles.h"
#include "data/Schema.h"
#include "school/table/ClassContent.h"
#include "school/table/Discovery.h"
#include "school/table/TableFiles.h"
#include "store/Settings.h"
#include "store/Sqlite.h"

namespace mesarion::school {

namespace fs = std::filesystem;
namespace sqlite = engine::sqlite;
namespace log = engine::log;
using nlohmann::json;

namespace {

// The server's header for the key, and its routes.
constexpr const char* kKeyHeader = "X-Mesarion-Clave";
constexpr const char* kRosterPath = "/api/v1/lista";
constexpr const char* kBatchPath = "/api/v1/lotes";

// Short, so that a pass with the server gone ends soon; a batch is small.
constexpr int kConnectSeconds = 3;
constexpr int kReadSeconds = 10;
// A daemon that knows the server answers at once; a school's network, within a second or two.
constexpr std::chrono::seconds kDiscoverWait{4};
// Well under the server's limits on a batch's records and bytes.
constexpr int kRecordsPerBatch = 500;
// A record's number at the server: the child's in the high half, the outbox's in the
// low one, so that the children of one table never share a number.
constexpr int kChildShift = 32;

std::string utcText(std::chrono::system_clock::time_point t) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

// To the millisecond: two choices of avatar a moment apart are in the order they were made.
std::string preciseUtcText(std::chrono::system_clock::time_point t) {
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
  std::string text = utcText(t);
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%03lld", static_cast<long long>(millis));
  text.insert(text.size() - 1, fraction);
  return text;
}

std::optional<std::chrono::system_clock::time_point> fromUtcText(const std::string& text) {
  std::tm parts{};
  std::istringstream in(text);
  in >> std::get_time(&parts, "%Y-%m-%dT%H:%M:%SZ");
  if (in.fail()) return std::nullopt;
  return std::chrono::system_clock::from_time_t(timegm(&parts));
}

// A profile name for each child of the roster; a name two classes share takes its class.
std::map<std::int64_t, std::string> profileNames(const json& roster) {
  std::map<std::string, int> uses;
  for (const json& c : roster.value("clases", json::array())) {
    for (const json& child : c.value("alumnos", json::array())) {
      if (child.contains("nombre") && child["nombre"].is_string()) {
        ++uses[data::profileName(child["nombre"].get<std::string>())];
      }
    }
  }
  std::map<std::int64_t, std::string> names;
  for (const json& c : roster.value("clases", json::array())) {
    const std::string clase = c.value("nombre", "");
    for (const json& child : c.value("alumnos", json::array())) {
      if (!child.contains("id") || !child["id"].is_number_integer() || !child.contains("nombre") ||
          !child["nombre"].is_string()) {
        continue;
      }
      std::string name = data::profileName(child["nombre"].get<std::string>());
      // The main profile is the data folder's own: a child of that name is told by the class too.
      if (uses[name] > 1 || name == data::kMainProfile) name += " (" + clase + ")";
      if (!data::profileNameProblem(name).empty()) {
        log::warning("School: a child's name cannot name a profile here: " + name);
        continue;
      }
      names.emplace(child["id"].get<std::int64_t>(), name);
    }
  }
  return names;
}

// A table's name as one segment of a path.
std::string percentEncoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
  return out;
}

// Runs `work` in one write transaction of the file.
template <class Work>
void inTransaction(sqlite::Connection& db, Work&& work) {
  db.exec("BEGIN IMMEDIATE");
  try {
    work();
    db.exec("COMMIT");
  } catch (...) {
    rollBack(db);
    throw;
  }
}

// What a child did at this table before the file was theirs goes to the outbox once,
// when the file becomes theirs; its numbers follow the last the server has.
void adopt(sqlite::Connection& db, std::int64_t child, std::int64_t lastAtServer) {
  inTransaction(db, [&] {
    const std::int64_t low = lastAtServer & ((std::int64_t{1} << kChildShift) - 1);
    auto raise = db.prepare("UPDATE sqlite_sequence SET seq = max(seq, ?1) WHERE name = 'Bandeja'");
    raise.bind(1, low);
    raise.step();
    if (db.changes() == 0) {
      auto first = db.prepare("INSERT INTO sqlite_sequence (name, seq) VALUES ('Bandeja', ?1)");
      first.bind(1, low);
      first.step();
    }
    db.exec(
        "INSERT INTO Bandeja (Tipo, Datos) SELECT 'respuesta', json_object('momento', Momento,"
        " 'actividad', Actividad, 'nivel', Nivel, 'pregunta', Pregunta, 'figura', Figura,"
        " 'correcta', json(CASE WHEN Correcta <> 0 THEN 'true' ELSE 'false' END)) FROM Respuestas ORDER BY id");
    db.exec(
        "INSERT INTO Bandeja (Tipo, Datos) SELECT 'nivel', json_object("
        " 'momento', strftime('%Y-%m-%dT%H:%M:%SZ', 'now'), 'actividad', Actividad, 'nivel', numero,"
        " 'estrellas', Estrellas, 'record', Record, 'abierto', json(CASE WHEN Estado <> 0 THEN 'true' ELSE 'false' "
        "END))"
        " FROM (SELECT *, row_number() OVER (PARTITION BY Actividad ORDER BY Nivel) AS numero FROM Niveles)"
        " WHERE Estado <> 0 OR Estrellas > 0 OR Record > 0 ORDER BY Actividad, Nivel");
    db.exec(
        "INSERT INTO Bandeja (Tipo, Datos) SELECT 'medalla', json_object("
        " 'momento', strftime('%Y-%m-%dT%H:%M:%SZ', 'now'), 'nombre', Nombre) FROM RewardsUser WHERE Estado = 1");
    db.exec(
        "INSERT INTO Bandeja (Tipo, Datos) SELECT 'avatar', json_object("
        " 'momento', strftime('%Y-%m-%dT%H:%M:%SZ', 'now'), 'nombre', Nombre) FROM ProductosTienda"
        " WHERE EstadoProducto = 1");
    auto mine = db.prepare("INSERT INTO EscuelaAlumno (id, Alumno) VALUES (1, ?1)");
    mine.bind(1, child);
    mine.step();
  });
}

// A level as another table left it; the game reads stars as 0 to 3, so nothing else
// from the network reaches its file.
struct LevelNews {
  std::int64_t activity = 0;
  std::int64_t level = 0;
  std::int64_t stars = 0;
  std::int64_t record = 0;
  bool open = false;
};

constexpr std::int64_t kMaxStars = 3;
constexpr std::int64_t kMaxRecord = 1000000;
constexpr std::int64_t kMaxNumber = 1000;

std::optional<std::int64_t> whole(const json& object, const char* key, std::int64_t low, std::int64_t high) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  const auto v = it->get<std::int64_t>();
  if (v < low || v > high) return std::nullopt;
  return v;
}

std::optional<LevelNews> levelNews(const json& l) {
  if (!l.is_object()) return std::nullopt;
  const auto activity = whole(l, "actividad", 0, kMaxNumber);
  const auto level = whole(l, "nivel", 1, kMaxNumber);
  const auto stars = whole(l, "estrellas", 0, kMaxStars);
  const auto record = whole(l, "record", 0, kMaxRecord);
  const auto open = l.find("abierto");
  if (!activity || !level || !stars || !record || open == l.end() || !open->is_boolean()) return std::nullopt;
  return LevelNews{*activity, *level, *stars, *record, open->get<bool>()};
}

// The best of the other tables joins this file's, with the outbox left out: it is no
// news for the server.
void merge(sqlite::Connection& db, const json& others) {
  inTransaction(db, [&] {
    db.exec("UPDATE EscuelaAlumno SET Fusionando = 1");
    auto level = db.prepare(
        "UPDATE Niveles SET Estrellas = max(Estrellas, ?1), Record = max(Record, ?2),"
        " Estado = CASE WHEN ?3 = 1 AND Estado = 0 THEN 1 ELSE Estado END"
        " WHERE id = (SELECT id FROM (SELECT id, Actividad,"
        "  row_number() OVER (PARTITION BY Actividad ORDER BY Nivel) AS numero FROM Niveles)"
        "  WHERE Actividad = ?4 AND numero = ?5)");
    for (const json& l : others.value("niveles", json::array())) {
      const std::optional<LevelNews> news = levelNews(l);
      if (!news) continue;
      level.reset();
      level.bind(1, news->stars);
      level.bind(2, news->record);
      level.bind(3, std::int64_t{news->open ? 1 : 0});
      level.bind(4, news->activity);
      level.bind(5, news->level);
      level.step();
    }
    auto badge = db.prepare("UPDATE RewardsUser SET Estado = 1 WHERE Nombre = ?1 AND Estado <> 1");
    for (const json& name : others.value("medallas", json::array())) {
      if (!name.is_string()) continue;
      badge.reset();
      badge.bind(1, name.get<std::string>());
      badge.step();
    }
    auto avatar = db.prepare("UPDATE ProductosTienda SET EstadoProducto = 1 WHERE Nombre = ?1 AND EstadoProducto <> 1");
    for (const json& name : others.value("avatares", json::array())) {
      if (!name.is_string()) continue;
      avatar.reset();
      avatar.bind(1, name.get<std::string>());
      avatar.step();
    }
    db.exec("UPDATE EscuelaAlumno SET Fusionando = 0");
  });
}

// Coins are kept by the game as a balance in the child's settings file. What this table
// added or spent since it last looked is one record of the ledger; what the other tables'
// ledger added since is put into the balance. Both in one transaction of that file, with
// the records to send kept there too until the server has them, so a pass cut short
// anywhere neither loses coins nor counts them twice.
constexpr std::string_view kCoinsSeen = "escuelaMonedasVistas";
constexpr std::string_view kCoinsFromOthers = "escuelaMonedasOtras";
constexpr std::string_view kCoinRecords = "escuelaMonedasN";
constexpr std::string_view kCoinRecordPrefix = "escuelaMoneda:";
// The coin records' numbers, apart from the outbox's.
constexpr std::int64_t kCoinRecordBit = std::int64_t{1} << 31;
// The most one record may carry (the server's limit).
constexpr std::int64_t kMaxCoinsPerRecord = 100000;

std::int64_t setting(sqlite::Connection& s, std::string_view key) {
  auto row = s.prepare("SELECT value FROM settings WHERE key = ?1");
  row.bind(1, key);
  return row.step() ? row.getInt64(0) : 0;
}

void setSetting(sqlite::Connection& s, std::string_view key, std::int64_t value) {
  auto row = s.prepare(
      "INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  row.bind(1, key);
  row.bind(2, value);
  row.step();
}

// The balance stays a 32-bit setting, whatever the sum says.
std::int64_t fitting(std::int64_t v) { return std::clamp<std::int64_t>(v, 0, INT32_MAX); }

void reconcileCoins(sqlite::Connection& s, std::int64_t othersNow) {
  inTransaction(s, [&] {
    const std::int64_t balance = setting(s, data::keys::DineroUsuario);
    std::int64_t delta = balance - setting(s, kCoinsSeen);
    std::int64_t number = setting(s, kCoinRecords);
    while (delta != 0) {
      const std::int64_t part = std::clamp(delta, -kMaxCoinsPerRecord, kMaxCoinsPerRecord);
      setSetting(s, std::string(kCoinRecordPrefix) + std::to_string(++number), part);
      delta -= part;
    }
    setSetting(s, kCoinRecords, number);
    // A ledger below zero shows 0: what is missing is taken from what this child earns later.
    const std::int64_t applied = fitting(balance + othersNow - setting(s, kCoinsFromOthers)) - balance;
    if (applied != 0) {
      setSetting(s, data::keys::DineroUsuario, balance + applied);
      setSetting(s, kCoinsFromOthers, setting(s, kCoinsFromOthers) + applied);
    }
    setSetting(s, kCoinsSeen, balance + applied);
  });
}

struct CoinRecord {
  std::string key;
  std::int64_t number = 0;
  std::int64_t amount = 0;
};

std::vector<CoinRecord> waitingCoins(sqlite::Connection& s) {
  std::vector<CoinRecord> out;
  auto rows = s.prepare("SELECT key, value FROM settings WHERE key LIKE 'escuelaMoneda:%' ORDER BY key");
  while (rows.step()) {
    const std::string key = rows.getString(0);
    std::int64_t number = 0;
    const char* first = key.data() + kCoinRecordPrefix.size();
    const auto [end, ec] = std::from_chars(first, key.data() + key.size(), number);
    if (ec != std::errc() || end != key.data() + key.size() || number <= 0 || number >= kCoinRecordBit) continue;
    out.push_back({key, number, rows.getInt64(1)});
  }
  return out;
}

// The avatar in use is the one chosen last at any table. A choice made here waits in the
// settings file as a record; while none waits, the school's last choice is taken here,
// when the child has that avatar at this table.
constexpr std::string_view kAvatarSeen = "escuelaAvatarVisto";  // idAvatar + 1; 0: none
constexpr std::string_view kAvatarRecords = "escuelaAvatarN";
constexpr std::string_view kAvatarRecordPrefix = "escuelaAvatar:";
constexpr std::int64_t kAvatarRecordBit = std::int64_t{1} << 30;

std::optional<std::int64_t> optionalSetting(sqlite::Connection& s, std::string_view key) {
  auto row = s.prepare("SELECT value FROM settings WHERE key = ?1");
  row.bind(1, key);
  if (!row.step()) return std::nullopt;
  return row.getInt64(0);
}

// The records waiting under a prefix, by number.
std::vector<CoinRecord> waitingUnder(sqlite::Connection& s, std::string_view prefix) {
  std::vector<CoinRecord> out;
  auto rows = s.prepare("SELECT key, value FROM settings WHERE substr(key, 1, ?2) = ?1 ORDER BY key");
  rows.bind(1, prefix);
  rows.bind(2, static_cast<std::int64_t>(prefix.size()));
  while (rows.step()) {
    const std::string key = rows.getString(0);
    std::int64_t number = 0;
    const char* first = key.data() + prefix.size();
    const auto [end, ec] = std::from_chars(first, key.data() + key.size(), number);
    if (ec != std::errc() || end != key.data() + key.size() || number <= 0 || number >= kAvatarRecordBit) continue;
    out.push_back({key, number, rows.getInt64(1)});
  }
  return out;
}

// The avatars' names by their idAvatar number (product id - 1), from the child's game file.
std::map<std::int64_t, std::string> avatarNames(sqlite::Connection& game) {
  std::map<std::int64_t, std::string> names;
  auto rows = game.prepare("SELECT id - 1, Nombre FROM ProductosTienda WHERE EstadoProducto = 1");
  while (rows.step()) names.emplace(rows.getInt64(0), rows.getString(1));
  return names;
}

void reconcileAvatar(sqlite::Connection& s, const std::map<std::int64_t, std::string>& owned,
                     const std::optional<std::string>& lastChosen) {
  inTransaction(s, [&] {
    const std::optional<std::int64_t> current = optionalSetting(s, data::keys::idAvatar);
    const std::int64_t seen = setting(s, kAvatarSeen) - 1;
    if (current && *current != seen) {
      const std::int64_t number = setting(s, kAvatarRecords) + 1;
      setSetting(s, kAvatarRecords, number);
      setSetting(s, std::string(kAvatarRecordPrefix) + std::to_string(number), *current);
      setSetting(s, kAvatarSeen, *current + 1);
      return;
    }
    if (!lastChosen || !waitingUnder(s, kAvatarRecordPrefix).empty()) return;
    for (const auto& [id, name] : owned) {
      if (name != *lastChosen || (current && *current == id)) continue;
      setSetting(s, data::keys::idAvatar, id);
      setSetting(s, kAvatarSeen, id + 1);
      return;
    }
  });
}

// False when the server could not be reached; the records then wait in the file.
bool syncSettings(httplib::Client& client, const httplib::Headers& headers, const fs::path& settingsFile,
                  sqlite::Connection& game, const std::string& table, std::int64_t child, std::int64_t othersNow,
                  const std::optional<std::string>& lastAvatar) {
  std::error_code ec;
  if (!fs::is_regular_file(settingsFile, ec)) return true;
  sqlite::Connection s(settingsFile, sqlite::OpenMode::ReadWrite);
  if (!hasTable(s, "settings")) return true;
  reconcileCoins(s, othersNow);
  const std::map<std::int64_t, std::string> owned = avatarNames(game);
  reconcileAvatar(s, owned, lastAvatar);
  std::vector<CoinRecord> waiting = waitingCoins(s);
  const std::vector<CoinRecord> avatars = waitingUnder(s, kAvatarRecordPrefix);
  if (waiting.empty() && avatars.empty()) return true;
  json records = json::array();
  for (const CoinRecord& r : avatars) {
    const auto name = owned.find(r.amount);
    // An avatar this file does not have is no choice to tell anyone; it is dropped with the rest.
    if (name == owned.end()) continue;
    records.push_back(json{{"mesa", table},
                           {"secuencia", (child << kChildShift) | kCoinRecordBit | kAvatarRecordBit | r.number},
                           {"alumno", child},
                           {"tipo", "avatar_en_uso"},
                           {"momento", preciseUtcText(std::chrono::system_clock::now())},
                           {"nombre", name->second}});
  }
  waiting.insert(waiting.end(), avatars.begin(), avatars.end());
  for (const CoinRecord& r : waiting) {
    if (r.key.starts_with(kAvatarRecordPrefix)) continue;
    records.push_back(json{{"mesa", table},
                           {"secuencia", (child << kChildShift) | kCoinRecordBit | r.number},
                           {"alumno", child},
                           {"tipo", "monedas"},
                           {"momento", utcText(std::chrono::system_clock::now())},
                           {"cantidad", r.amount},
                           {"motivo", r.amount > 0 ? "ganadas" : "gastadas"}});
  }
  auto sent = client.Post(kBatchPath, headers, json{{"registros", records}}.dump(), "application/json");
  if (!sent || sent->status != 200) return false;
  inTransaction(s, [&] {
    auto drop = s.prepare("DELETE FROM settings WHERE key = ?1");
    for (const CoinRecord& r : waiting) {
      drop.reset();
      drop.bind(1, r.key);
      drop.step();
    }
  });
  return true;
}

// The kept questions reach the children's files whether the server answered or not,
// so a child's file made while the network is down takes its class's questions too.
void applyKeptContent(const fs::path& root) {
  const std::optional<std::string> text = readWholeFile(root / kRosterFile);
  if (!text) return;
  const json roster = json::parse(*text, nullptr, false);
  if (roster.is_object()) applyClassContent(root, roster, profileNames(roster));
}

struct Outgoing {
  std::int64_t lastId = 0;
  json records = json::array();
};

Outgoing waitingBatch(sqlite::Connection& db, const std::string& table, std::int64_t child) {
  Outgoing out;
  auto rows = db.prepare("SELECT id, Tipo, Datos FROM Bandeja WHERE Enviado = 0 ORDER BY id LIMIT ?1");
  rows.bind(1, std::int64_t{kRecordsPerBatch});
  while (rows.step()) {
    json record = json::parse(rows.getString(2), nullptr, false);
    out.lastId = rows.getInt64(0);
    if (!record.is_object()) continue;  // not ours to send; skipped, and marked with the rest
    record["mesa"] = table;
    record["secuencia"] = (child << kChildShift) | out.lastId;
    record["alumno"] = child;
    record["tipo"] = rows.getString(1);
    out.records.push_back(std::move(record));
  }
  return out;
}

}  // namespace

SchoolSync::SchoolSync(SchoolConfig config, fs::path dataRoot)
    : config_(std::move(config)), root_(std::move(dataRoot)) {}

long long SchoolSync::waitingRecords(const fs::path& dataRoot) {
  long long waiting = 0;
  for (const std::string& name : data::listProfiles(dataRoot)) {
    const fs::path file = data::profileFolder(dataRoot, name) / data::schema::kDatabaseFileName;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) continue;
    try {
      sqlite::Connection db(file, sqlite::OpenMode::ReadOnly);
      if (hasTable(db, "Bandeja")) waiting += db.scalar("SELECT count(*) FROM Bandeja WHERE Enviado = 0").value_or(0);
    } catch (const sqlite::Error&) {
      // A file the game cannot read either is the game's to report.
    }
  }
  return waiting;
}

bool SchoolSync::runOnce() {
  const bool ok = pass();
  // A server that moved or went is looked for again on the next pass.
  if (!ok) found_.clear();
  if (!cancelled_) {
    try {
      applyKeptContent(root_);
    } catch (const std::exception& e) {
      log::warning(std::string("School: the classes' questions: ") + e.what());
    }
  }
  try {
    json file{{"pendientes", status_.waiting}, {"problema", status_.problem}};
    if (status_.lastSync) file["ultima"] = utcText(*status_.lastSync);
    writeAtomically(root_ / kStatusFile, file.dump());
  } catch (const std::exception& e) {
    log::warning(std::string("School: the status file: ") + e.what());
  }
  return ok;
}

void SchoolSync::cancel() {
  cancelled_ = true;
  std::lock_guard lock(activeMutex_);
  if (active_ != nullptr) active_->stop();
}

std::string SchoolSync::serverUrl() {
  if (config_.url != kDiscoverAddress) return config_.url;
  if (found_.empty()) {
    found_ = discoverServer(kDiscoverWait, cancelled_).value_or("");
    if (!found_.empty()) log::info("School: the server was found at " + found_);
  }
  return found_;
}

bool SchoolSync::pass() {
  if (cancelled_) return false;
  const std::string url = serverUrl();
  if (url.empty()) {
    status_.problem = kNotFoundProblem;
    status_.waiting = waitingRecords(root_);
    return false;
  }
  httplib::Client client(url);
  client.set_connection_timeout(kConnectSeconds, 0);
  client.set_read_timeout(kReadSeconds, 0);
  client.set_write_timeout(kReadSeconds, 0);
  {
    std::lock_guard lock(activeMutex_);
    active_ = &client;
  }
  struct Unregister {
    SchoolSync& self;
    ~Unregister() {
      std::lock_guard lock(self.activeMutex_);
      self.active_ = nullptr;
    }
  } unregister{*this};
  const httplib::Headers headers{{kKeyHeader, config_.key}};
  const auto fail = [&](std::string why) {
    status_.problem = std::move(why);
    status_.waiting = waitingRecords(root_);
    return false;
  };
  bool ok = true;
  try {
    auto reply = client.Get(kRosterPath, headers);
    if (!reply) return fail("el servidor de la escuela no responde");
    if (reply->status == 401) return fail("la clave de esta mesa no sirve");
    if (reply->status != 200) return fail("el servidor de la escuela respondió " + std::to_string(reply->status));
    const json roster = json::parse(reply->body, nullptr, false);
    if (!roster.is_object() || !roster.contains("mesa") || !roster["mesa"].is_string()) {
      return fail("la lista de la escuela no se entiende");
    }
    writeAtomically(root_ / kRosterFile, reply->body);
    if (!fetchClassContent(client, headers, root_)) log::warning("School: no questions came from the server");
    const std::string table = roster["mesa"].get<std::string>();

    // What each child did at the other tables (copies: value() gives one).
    std::map<std::int64_t, json> others;
    std::map<std::int64_t, std::string> lastAvatars;
    for (const json& c : roster.value("clases", json::array())) {
      for (const json& child : c.value("alumnos", json::array())) {
        if (child.contains("id") && child["id"].is_number_integer() && child.contains("otras_mesas") &&
            child["otras_mesas"].is_object()) {
          others[child["id"].get<std::int64_t>()] = child["otras_mesas"];
        }
        if (child.contains("id") && child["id"].is_number_integer() && child.contains("avatar_en_uso") &&
            child["avatar_en_uso"].is_string()) {
          lastAvatars[child["id"].get<std::int64_t>()] = child["avatar_en_uso"].get<std::string>();
        }
      }
    }
    for (const auto& [child, name] : profileNames(roster)) {
      const fs::path folder = data::profileFolder(root_, name);
      fs::create_directories(folder);
      // A profile is a folder with its settings: so the child is on "¿Quién juega?".
      if (!fs::exists(folder / engine::Settings::kFileName))
        engine::Settings settings(folder / engine::Settings::kFileName);
      const fs::path file = folder / data::schema::kDatabaseFileName;
      if (!fs::is_regular_file(file)) continue;  // not played at this table yet
      sqlite::Connection db(file, sqlite::OpenMode::ReadWrite);
      if (!hasTable(db, "Bandeja")) continue;  // the game brings the file up to date when it opens it
      const std::optional<std::int64_t> owner = db.scalar("SELECT Alumno FROM EscuelaAlumno");
      if (!owner) {
        auto last = client.Get(
            ("/api/v1/mesas/" + percentEncoded(table) + "/registros?alumno=" + std::to_string(child)).c_str(), headers);
        if (!last || last->status != 200) return fail("el servidor de la escuela no responde");
        const json seen = json::parse(last->body, nullptr, false);
        const std::optional<std::int64_t> lastNumber =
            seen.is_object() ? whole(seen, "ultima_secuencia", 0, INT64_MAX) : std::nullopt;
        // Numbers that might repeat the server's would be taken for repeats and lost: better not to start.
        if (!lastNumber) return fail("el servidor de la escuela respondió algo que no se entiende");
        adopt(db, child, *lastNumber);
      } else if (*owner != child) {
        log::warning("School: the profile " + name + " holds another child's progress; it is not sent");
        continue;
      }
      for (;;) {
        if (cancelled_) return fail("la sincronización se detuvo");
        const Outgoing batch = waitingBatch(db, table, child);
        if (batch.lastId == 0) break;
        auto sent = client.Post(kBatchPath, headers, json{{"registros", batch.records}}.dump(), "application/json");
        if (!sent) return fail("el servidor de la escuela no responde");
        if (sent->status != 200) {
          const json why = json::parse(sent->body, nullptr, false);
          ok = false;
          status_.problem = "el servidor no aceptó lo de " + name + ": " +
                            (why.is_object() ? why.value("error", std::string()) : std::to_string(sent->status));
          break;
        }
        auto mark = db.prepare("UPDATE Bandeja SET Enviado = 1 WHERE Enviado = 0 AND id <= ?1");
        mark.bind(1, batch.lastId);
        mark.step();
      }
      const auto it = others.find(child);
      // First, so that an avatar bought elsewhere is this child's here when its use is looked at.
      if (it != others.end()) merge(db, it->second);
      std::optional<std::string> lastAvatar;
      if (const auto chosen = lastAvatars.find(child); chosen != lastAvatars.end()) lastAvatar = chosen->second;
      if (!syncSettings(client, headers, folder / engine::Settings::kFileName, db, table, child,
                        it != others.end() ? whole(it->second, "monedas", -INT32_MAX, INT32_MAX).value_or(0) : 0,
                        lastAvatar)) {
        return fail("el servidor de la escuela no responde");
      }
    }
  } catch (const std::exception& e) {
    return fail(std::string("no se pudo guardar lo que llegó de la escuela: ") + e.what());
  }
  status_.lastSync = std::chrono::system_clock::now();
  if (ok) status_.problem.clear();
  status_.waiting = waitingRecords(root_);
  return ok;
}

SchoolSyncThread::SchoolSyncThread(SchoolConfig config, fs::path dataRoot)
    : root_(dataRoot), sync_(std::move(config), std::move(dataRoot)), thread_([this] { loop(); }) {}

SchoolSyncThread::~SchoolSyncThread() { stop(); }

void SchoolSyncThread::nudge() {
  {
    std::lock_guard lock(mutex_);
    nudged_ = true;
  }
  wake_.notify_one();
}

void SchoolSyncThread::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  sync_.cancel();
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

SyncStatus SchoolSyncThread::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

void SchoolSyncThread::loop() {
  // After a pass that reached the server, the next in a little while, or as soon as a
  // result waits in an outbox; after a failure, twice the last wait, up to the longest.
  constexpr auto kEvery = std::chrono::seconds(30);
  constexpr auto kLookForNews = std::chrono::seconds(2);
  constexpr auto kFirstRetry = std::chrono::seconds(2);
  constexpr auto kLongest = std::chrono::minutes(5);
  std::chrono::seconds retry = kFirstRetry;
  for (;;) {
    const bool ok = sync_.runOnce();
    const auto until = std::chrono::steady_clock::now() + (ok ? kEvery : retry);
    retry = ok ? kFirstRetry : std::min<std::chrono::seconds>(retry * 2, kLongest);
    std::unique_lock lock(mutex_);
    status_ = sync_.status();
    for (;;) {
      const auto step =
          std::min<std::chrono::steady_clock::time_point>(until, std::chrono::steady_clock::now() + kLookForNews);
      wake_.wait_until(lock, step, [this] { return stopping_ || nudged_; });
      if (stopping_) return;
      if (nudged_ || std::chrono::steady_clock::now() >= until) break;
      // Only a server that answered is asked again early: an absent one keeps its wait.
      if (!ok) continue;
      lock.unlock();
      const long long waiting = SchoolSync::waitingRecords(root_);
      lock.lock();
      if (waiting > 0) break;
    }
    nudged_ = false;
  }
}

std::string describeStatus(const SyncStatus& status, std::chrono::system_clock::time_point now) {
  std::string text = "Escuela: ";
  if (!status.lastSync) {
    text += "sin sincronizar todavía";
  } else {
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(now - *status.lastSync).count();
    text += "última sincronización " +
            (minutes < 1 ? std::string("hace menos de 1 min") : "hace " + std::to_string(minutes) + " min") + " (" +
            utcText(*status.lastSync) + ")";
  }
  text += "; " + std::to_string(status.waiting) + (status.waiting == 1 ? " registro" : " registros") + " por enviar";
  if (!status.problem.empty()) text += "; " + status.problem;
  return text;
}

std::optional<SyncStatus> readStatusFile(const fs::path& dataRoot) {
  const std::optional<std::string> text = readWholeFile(dataRoot / kStatusFile);
  if (!text) return std::nullopt;
  const json file = json::parse(*text, nullptr, false);
  if (!file.is_object()) return std::nullopt;
  SyncStatus s;
  if (file.contains("ultima") && file["ultima"].is_string())
    s.lastSync = fromUtcText(file["ultima"].get<std::string>());
  if (file.contains("pendientes") && file["pendientes"].is_number_integer())
    s.waiting = file["pendientes"].get<long long>();
  if (file.contains("problema") && file["problema"].is_string()) s.problem = file["problema"].get<std::string>();
  return s;
}

}  // namespace mesarion::school
