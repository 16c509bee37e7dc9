#include "data/QuestionBank.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "data/Csv.h"

namespace mesarion::data {

namespace {

constexpr std::size_t kColumns = 4;

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A whole number from `least` to `most`, spaces around it allowed.
bool readNumber(std::string_view text, int least, int most, int& out) {
  text = trimmed(text);
  if (text.empty()) return false;
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  if (value < least || value > most) return false;
  out = value;
  return true;
}

std::string inQuotes(std::string_view s) { return "«" + std::string(s) + "»"; }

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The lines whose bytes are not UTF-8; counted the way an editor shows them.
std::vector<QuestionProblem> badUtf8Lines(std::string_view bytes) {
  std::vector<QuestionProblem> problems;
  int line = 1;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    const std::string_view text = bytes.substr(0, end);
    if (!csv::isValidUtf8(text)) {
      problems.push_back({line, "el texto no es UTF-8 válido (guarde el archivo como «CSV UTF-8»)"});
    }
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
    ++line;
  }
  return problems;
}

bool isHeader(const csv::Record& r) {
  if (r.fields.size() != kColumns) return false;
  std::string joined;
  for (std::size_t i = 0; i < r.fields.size(); ++i) {
    if (i > 0) joined.push_back(',');
    joined.append(lower(trimmed(r.fields[i])));
  }
  return joined == kQuestionsHeader;
}

class RowChecker {
 public:
  explicit RowChecker(ParsedQuestions& out) : out_(out) {}

  void check(const csv::Record& r) {
    if (r.fields.size() != kColumns) {
      fail(r.line, "tiene " + std::to_string(r.fields.size()) + " columnas; se esperan 4 (" +
                       std::string(kQuestionsHeader) + ")");
      return;
    }
    Question q;
    bool ok = true;
    if (!readNumber(r.fields[0], 1, kMaxActividad, q.actividad)) {
      ok = fail(r.line, "la actividad debe ser un número del 1 al " + std::to_string(kMaxActividad) + " (es " +
                            inQuotes(r.fields[0]) + ")");
    }
    if (!readNumber(r.fields[1], 1, kMaxNivel, q.nivel)) {
      ok = fail(r.line, "el nivel debe ser un número del 1 al " + std::to_string(kMaxNivel) + " (es " +
                            inQuotes(r.fields[1]) + ")");
    }
    q.pregunta = csv::fromTextField(trimmed(r.fields[2]));
    if (q.pregunta.empty()) ok = fail(r.line, "la pregunta está vacía");
    if (q.pregunta.size() > kMaxPreguntaBytes) {
      ok = fail(r.line, "la pregunta es demasiado larga (más de " + std::to_string(kMaxPreguntaBytes) + " bytes)");
    }
    if (q.pregunta.find_first_of("\r\n") != std::string::npos) {
      ok = fail(r.line, "la pregunta tiene un salto de línea");
    }
    if (!readNumber(r.fields[3], 1, 9, q.respuesta)) {
      ok = fail(r.line, "la respuesta debe ser el número de una figura, del 1 al 9 (es " + inQuotes(r.fields[3]) + ")");
    }
    if (!ok) return;
    const auto [seen, fresh] = lines_.try_emplace({q.actividad, q.nivel}, r.line);
    if (!fresh) {
      fail(r.line, "el nivel " + std::to_string(q.nivel) + " de la actividad " + std::to_string(q.actividad) +
                       " ya está en la línea " + std::to_string(seen->second));
      return;
    }
    out_.questions.push_back(std::move(q));
  }

  // Each activity's levels must run 1, 2, ... so that every level unlocks the next.
  void checkGaps() {
    int actividad = 0;
    int expected = 1;
    for (const auto& [key, line] : lines_) {
      if (key.first != actividad) {
        actividad = key.first;
        expected = 1;
      }
      if (key.second != expected) {
        fail(line, "falta el nivel " + std::to_string(expected) + " de la actividad " + std::to_string(actividad) +
                       ": los niveles van del 1 en adelante, sin saltos");
      }
      expected = key.second + 1;
    }
  }

 private:
  bool fail(int line, std::string message) {
    out_.problems.push_back({line, std::move(message)});
    return false;
  }

  ParsedQuestions& out_;
  std::map<std::pair<int, int>, int> lines_;
};

}  // namespace

ParsedQuestions parseQuestions(std::string_view bytes) {
  ParsedQuestions out;
  out.problems = badUtf8Lines(bytes);
  if (!out.problems.empty()) return out;
  const std::optional<char> separator = csv::separatorOf(bytes);
  if (!separator) {
    out.problems.push_back({1, "la primera línea debe ser la cabecera " + std::string(kQuestionsHeader) +
                                   ", con las columnas separadas por comas (,) o por punto y coma (;)"});
    return out;
  }
  std::vector<csv::Record> records;
  try {
    records = csv::parse(bytes, *separator);
  } catch (const csv::Error& e) {
    out.problems.push_back({e.line(), e.what()});
    return out;
  }
  if (records.empty() || !isHeader(records.front())) {
    out.problems.push_back({records.empty() ? 1 : records.front().line,
                            "la primera línea debe ser la cabecera " + std::string(kQuestionsHeader)});
    return out;
  }
  RowChecker checker(out);
  for (std::size_t i = 1; i < records.size(); ++i) checker.check(records[i]);
  if (out.problems.empty()) checker.checkGaps();
  if (out.problems.empty() && out.questions.empty()) out.problems.push_back({1, "el archivo no tiene preguntas"});
  std::stable_sort(out.problems.begin(), out.problems.end(),
                   [](const QuestionProblem& a, const QuestionProblem& b) { return a.line < b.line; });
  return out;
}

std::string exportQuestions(engine::sqlite::Connection& db, char separator) {
  std::string out =
      std::string(csv::kByteOrderMark) + csv::line({"actividad", "nivel", "pregunta", "respuesta"}, separator);
  auto rows = db.prepare(
      "SELECT Actividad, NivelActividad, Pregunta, Respuesta FROM TablaActividades "
      "ORDER BY Actividad, NivelActividad, id");
  std::int64_t actividad = 0;
  std::int64_t nivel = 0;
  while (rows.step()) {
    // Stored levels are numbered across activities; the file counts them within each.
    if (rows.getInt64(0) != actividad) {
      actividad = rows.getInt64(0);
      nivel = 0;
    }
    ++nivel;
    out += csv::line({csv::plainField(std::to_string(actividad)), csv::plainField(std::to_string(nivel)),
                      csv::textField(rows.getString(2)), csv::plainField(std::to_string(rows.getInt64(3)))},
                     separator);
  }
  return out;
}

namespace {

// A level's place: its activity and its number within that activity.
using Place = std::pair<std::int64_t, std::int64_t>;

struct Progress {
  std::int64_t estrellas = 0;
  std::int64_t estado = 0;
  std::int64_t record = 0;
};

// Walks rows ordered by activity and level, numbering the levels within each activity.
class PlaceCounter {
 public:
  Place next(std::int64_t actividad) {
    if (actividad != actividad_) {
      actividad_ = actividad;
      nivel_ = 0;
    }
    return {actividad, ++nivel_};
  }

 private:
  std::int64_t actividad_ = -1;
  std::int64_t nivel_ = 0;
};

std::map<Place, Progress> progressByPlace(engine::sqlite::Connection& db) {
  std::map<Place, Progress> kept;
  PlaceCounter places;
  auto rows = db.prepare("SELECT Actividad, Estrellas, Estado, Record FROM Niveles ORDER BY Actividad, Nivel, id");
  while (rows.step()) kept[places.next(rows.getInt64(0))] = {rows.getInt64(1), rows.getInt64(2), rows.getInt64(3)};
  return kept;
}

std::map<Place, std::int64_t> badgesByPlace(engine::sqlite::Connection& db) {
  std::map<Place, std::int64_t> badges;
  PlaceCounter places;
  auto rows = db.prepare("SELECT Actividad, Badges FROM TablaActividades ORDER BY Actividad, NivelActividad, id");
  while (rows.step()) badges[places.next(rows.getInt64(0))] = rows.getInt64(1);
  return badges;
}

}  // namespace

void syncLevels(engine::sqlite::Connection& db) {
  const std::map<Place, Progress> kept = progressByPlace(db);
  db.exec("DELETE FROM Niveles");
  auto levels = db.prepare(
      "SELECT Actividad, NivelActividad FROM TablaActividades GROUP BY Actividad, NivelActividad "
      "ORDER BY NivelActividad, Actividad");
  auto insert =
      db.prepare("INSERT INTO Niveles (Actividad, Estrellas, Nivel, Estado, Record) VALUES (?1, ?2, ?3, ?4, ?5)");
  std::map<std::int64_t, std::int64_t> seen;  // levels so far, by activity
  std::map<std::int64_t, bool> lastHadStars;
  while (levels.step()) {
    const std::int64_t actividad = levels.getInt64(0);
    const Place place{actividad, ++seen[actividad]};
    const auto old = kept.find(place);
    Progress p = old != kept.end() ? old->second : Progress{};
    // An activity's first level, and one after a level with stars, can be played.
    if (place.second == 1 || lastHadStars[actividad]) p.estado = p.estado != 0 ? p.estado : 1;
    lastHadStars[actividad] = p.estrellas >= 1;
    insert.reset();
    insert.bind(1, actividad);
    insert.bind(2, p.estrellas);
    insert.bind(3, levels.getInt64(1));
    insert.bind(4, p.estado);
    insert.bind(5, p.record);
    insert.step();
  }
}

void writeQuestions(engine::sqlite::Connection& db, const std::vector<Question>& questions, std::int64_t version) {
  // Levels are stored numbered across activities, in activity order.
  std::vector<const Question*> ordered;
  for (const Question& q : questions) ordered.push_back(&q);
  std::sort(ordered.begin(), ordered.end(), [](const Question* a, const Question* b) {
    return std::pair(a->actividad, a->nivel) < std::pair(b->actividad, b->nivel);
  });
  const std::map<Place, std::int64_t> badges = badgesByPlace(db);
  db.exec("DELETE FROM TablaActividades");
  auto insert = db.prepare(
      "INSERT INTO TablaActividades (Actividad, NivelActividad, Pregunta, Respuesta, Badges) "
      "VALUES (?1, ?2, ?3, ?4, ?5)");
  std::int64_t global = 0;
  for (const Question* q : ordered) {
    insert.reset();
    insert.bind(1, q->actividad);
    insert.bind(2, ++global);
    insert.bind(3, q->pregunta);
    insert.bind(4, q->respuesta);
    const auto badge = badges.find({q->actividad, q->nivel});
    insert.bind(5, badge == badges.end() ? 0 : badge->second);
    insert.step();
  }
  syncLevels(db);
  auto mark = db.prepare("INSERT OR REPLACE INTO Contenido (id, Version, Propia) VALUES (1, ?1, 1)");
  mark.bind(1, version);
  mark.step();
}

void replaceQuestions(engine::sqlite::Connection& db, const std::vector<Question>& questions, std::int64_t version) {
  db.exec("BEGIN IMMEDIATE");
  try {
    writeQuestions(db, questions, version);
    db.exec("COMMIT");
  } catch (...) {
    try {
      db.exec("ROLLBACK");
    } catch (const engine::sqlite::Error&) {
      // The failure that brought us here is the one worth reporting.
    }
    throw;
  }
}

}  // namespace mesarion::data
