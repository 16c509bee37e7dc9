#include "school/pages/Session.h"

#include <sodium.h>

#include "school/Keys.h"

namespace mesarion::school::pages {

namespace {

constexpr std::size_t kTokenDigits = 64;

// An unknown name costs as much as a known one, so that the time of the answer does
// not tell which names exist.
const std::string& standInHash() {
  static const std::string hash = keys::passwordHash("no es la clave de nadie");
  return hash;
}

bool tooManyFailures(pg::Connection& db, const std::string& name, const std::string& address) {
  const pg::Result r = db.exec(
      "SELECT (SELECT count(*) FROM entradas_fallidas WHERE nombre = $1"
      "        AND momento > now() - make_interval(mins => $3::int)) >= $4::int,"
      "       (SELECT count(*) FROM entradas_fallidas WHERE direccion = $2"
      "        AND momento > now() - make_interval(mins => $3::int)) >= $5::int",
      {name, address, std::to_string(kFailureWindowMinutes), std::to_string(kMaxFailuresPerName),
       std::to_string(kMaxFailuresPerAddress)});
  return r.boolean(0, 0) || r.boolean(0, 1);
}

}  // namespace

bool looksLikeToken(std::string_view text) {
  if (text.size() != kTokenDigits) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool sameToken(std::string_view a, std::string_view b) {
  if (a.size() != b.size() || a.empty()) return false;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::optional<Teacher> sessionTeacher(pg::Connection& db, std::string_view sessionId) {
  if (!looksLikeToken(sessionId)) return std::nullopt;
  const pg::Result r = db.exec(
      "SELECT d.id, d.nombre, d.administrador, s.csrf FROM sesiones s JOIN docentes d ON d.id = s.docente"
      " WHERE s.id_hash = $1 AND s.caduca > now()",
      {keys::tableKeyHash(sessionId)});
  if (r.rows() != 1) return std::nullopt;
  return Teacher{r.integer(0, 0), r.text(0, 1), r.boolean(0, 2), r.text(0, 3)};
}

Login logIn(pg::Connection& db, const std::string& name, const std::string& password, const std::string& address) {
  if (tooManyFailures(db, name, address)) return Login{LoginOutcome::tooMany, {}};
  const pg::Result found = db.exec("SELECT id, clave_hash FROM docentes WHERE nombre = $1", {name});
  const bool known = found.rows() == 1;
  const bool fits = password.size() <= kMaxPasswordBytes;
  const bool matches = keys::passwordMatches(known ? found.text(0, 1) : standInHash(), fits ? password : "");
  if (!known || !fits || !matches) {
    // Failures older than the window count for nothing, so they go as new ones come.
    db.exec("DELETE FROM entradas_fallidas WHERE momento <= now() - make_interval(mins => $1::int)",
            {std::to_string(kFailureWindowMinutes)});
    db.exec("INSERT INTO entradas_fallidas (nombre, direccion) VALUES ($1, $2)", {name, address});
    return Login{LoginOutcome::wrong, {}};
  }
  const std::string id = keys::randomToken();
  pg::Transaction t(db);
  // Ended sessions go whenever someone enters, so the table stays small with no timer.
  db.exec("DELETE FROM sesiones WHERE caduca <= now()");
  db.exec(
      "INSERT INTO sesiones (id_hash, docente, csrf, caduca)"
      " VALUES ($1, $2, $3, now() + make_interval(secs => $4::int))",
      {keys::tableKeyHash(id), found.text(0, 0), keys::randomToken(), std::to_string(kSessionSeconds)});
  db.exec("DELETE FROM entradas_fallidas WHERE nombre = $1 AND direccion = $2", {name, address});
  t.commit();
  return Login{LoginOutcome::entered, id};
}

void logOut(pg::Connection& db, std::string_view sessionId) {
  if (!looksLikeToken(sessionId)) return;
  db.exec("DELETE FROM sesiones WHERE id_hash = $1", {keys::tableKeyHash(sessionId)});
}

std::string cookieValue(std::string_view header, std::string_view name) {
  std::size_t at = 0;
  while (at < header.size()) {
    const std::size_t end = std::min(header.find(';', at), header.size());
    std::string_view part = header.substr(at, end - at);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    if (part.size() > name.size() && part.substr(0, name.size()) == name && part[name.size()] == '=') {
      return std::string(part.substr(name.size() + 1));
    }
    at = end + 1;
  }
  return {};
}

std::string setCookie(std::string_view name, std::string_view value, int seconds, bool secure) {
  std::string text = std::string(name) + "=" + std::string(value) + "; Path=/; Max-Age=" + std::to_string(seconds) +
                     "; HttpOnly; SameSite=Strict";
  if (secure) text += "; Secure";
  return text;
}

bool mayOpenClass(pg::Connection& db, const Teacher& teacher, std::int64_t classId) {
  const pg::Result r = db.exec(
      "SELECT EXISTS (SELECT 1 FROM clases c WHERE c.id = $1 AND ($3::boolean OR EXISTS"
      " (SELECT 1 FROM docentes_clases dc WHERE dc.clase = c.id AND dc.docente = $2)))",
      {std::to_string(classId), std::to_string(teacher.id), teacher.administrator ? "true" : "false"});
  return r.boolean(0, 0);
}

std::optional<std::int64_t> childClassFor(pg::Connection& db, const Teacher& teacher, std::int64_t childId) {
  const pg::Result r = db.exec("SELECT clase FROM alumnos WHERE id = $1", {std::to_string(childId)});
  if (r.rows() != 1) return std::nullopt;
  const std::int64_t clase = r.integer(0, 0);
  if (!mayOpenClass(db, teacher, clase)) return std::nullopt;
  return clase;
}

}  // namespace mesarion::school::pages
