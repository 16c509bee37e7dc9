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
constexpr std::size_t kColumnsWithPictures = 7;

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
  // from_chars stops at the first character it cannot use, so the end is compared too: "3a" reads
  // 3 but is refused. A number too large for int sets ec. On failure `out` keeps its value.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  if (value < least || value > most) return false;
  out = value;
  return true;
}

std::string inQuotes(std::string_view s) { return "«" + std::string(s) + "»"; }

// Folds ASCII letters only; bytes of accented letters pass unchanged.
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
    // Without a further line break `end` is npos and substr takes the rest, so a last line with no
    // newline is checked as well.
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

// The number of columns the header names, or 0 when it is not a header of ours.
std::size_t headerColumns(const csv::Record& r) {
  std::string joined;
  for (std::size_t i = 0; i < r.fields.size(); ++i) {
    if (i > 0) joined.push_back(',');
    joined.append(lower(trimmed(r.fields[i])));
  }
  if (joined == kQuestionsHeader) return kColumns;
  if (joined == kQuestionsHeaderWithPictures) return kColumnsWithPictures;
  return 0;
}

// A text of one line and of a sensible length, for a name or a hint.
bool isShortLine(std::string_view text) {
  return text.size() <= kMaxPreguntaBytes && text.find_first_of("\r\n") == std::string_view::npos;
}

class RowChecker {
 public:
  RowChecker(ParsedQuestions& out, std::size_t columns) : out_(out), columns_(columns) {}

  void check(const csv::Record& r) {
    if (r.fields.size() != columns_) {
      fail(r.line, "tiene " + std::to_string(r.fields.size()) + " columnas; se esperan " + std::to_string(columns_) +
                       " (" + std::string(columns_ == kColumns ? kQuestionsHeader : kQuestionsHeaderWithPictures) +
                       ")");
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
    if (columns_ == kColumnsWithPictures && !readExtras(r, q)) ok = false;
    if (!ok) return;
    if (!q.nombreActividad.empty()) {
      const auto [named, first] = names_.try_emplace(q.actividad, std::pair(q.nombreActividad, r.line));
      if (!first && named->second.first != q.nombreActividad) {
        fail(r.line, "la actividad " + std::to_string(q.actividad) + " ya se llama " + inQuotes(named->second.first) +
                         " en la línea " + std::to_string(named->second.second));
        return;
      }
    }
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
    // The map is sorted by activity, then level, so one walk finds the gaps whatever the order of
    // the rows in the file.
    for (const auto& [key, line] : lines_) {
      if (key.first != actividad) {
        actividad = key.first;
        expected = 1;
      }
      if (key.second != expected) {
        fail(line, "falta el nivel " + std::to_string(expected) + " de la actividad " + std::to_string(actividad) +
                       ": los niveles van del 1 en adelante, sin saltos");
      }
      // Continues from the level found, so a gap is reported once: levels 1, 2, 5, 6 give one
      // problem, at 5, naming level 3 as missing.
      expected = key.second + 1;
    }
  }

 private:
  bool fail(int line, std::string message) {
    out_.problems.push_back({line, std::move(message)});
    return false;
  }

  bool readExtras(const csv::Record& r, Question& q) {
    bool ok = true;
    q.nombreActividad = csv::fromTextField(trimmed(r.fields[4]));
    q.dibujo = std::string(trimmed(r.fields[5]));
    q.pista = csv::fromTextField(trimmed(r.fields[6]));
    if (!isShortLine(q.nombreActividad)) {
      ok = fail(r.line, "el nombre de la actividad es demasiado largo o tiene un salto de línea");
    }
    if (!isValidDibujo(q.dibujo)) {
      std::string names;
      for (std::string_view n : kPictureNames) names += (names.empty() ? "" : ", ") + std::string(n);
      ok = fail(r.line, "el dibujo debe ser un nombre y un número del 1 al 9, como manzana:3 (es " +
                            inQuotes(q.dibujo) + "; los dibujos son " + names + ")");
    }
    if (!isShortLine(q.pista)) ok = fail(r.line, "la pista es demasiado larga o tiene un salto de línea");
    return ok;
  }

  ParsedQuestions& out_;
  std::size_t columns_;
  std::map<std::pair<int, int>, int> lines_;
  std::map<int, std::pair<std::string, int>> names_;  // activity -> its name and the line that gave it
};

}  // namespace

bool isValidDibujo(std::string_view dibujo) {
  if (dibujo.empty()) return true;
  const std::size_t colon = dibujo.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view name = dibujo.substr(0, colon);
  if (std::find(std::begin(kPictureNames), std::end(kPictureNames), name) == std::end(kPictureNames)) return false;
  int count = 0;
  return readNumber(dibujo.substr(colon + 1), 1, kMaxDibujoCount, count) &&
         dibujo.substr(colon + 1) == trimmed(dibujo.substr(colon + 1));
}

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
  const std::size_t columns = records.empty() ? 0 : headerColumns(records.front());
  if (columns == 0) {
    out.problems.push_back({records.empty() ? 1 : records.front().line, "la primera línea debe ser la cabecera " +
                                                                            std::string(kQuestionsHeader) + " o " +
                                                                            std::string(kQuestionsHeaderWithPictures)});
    return out;
  }
  RowChecker checker(out, columns);
  for (std::size_t i = 1; i < records.size(); ++i) checker.check(records[i]);
  if (out.problems.empty()) checker.checkGaps();
  if (out.problems.empty() && out.questions.empty()) out.problems.push_back({1, "el archivo no tiene preguntas"});
  std::stable_sort(out.problems.begin(), out.problems.end(),
                   [](const QuestionProblem& a, const QuestionProblem& b) { return a.line < b.line; });
  return out;
}

std::string exportQuestions(engine::sqlite::Connection& db, char separator) {
  std::string out =
      std::string(csv::kByteOrderMark) +
      csv::line({"actividad", "nivel", "pregunta", "respuesta", "nombre_actividad", "dibujo", "pista"}, separator);
  auto rows = db.prepare(
      "SELECT t.Actividad, t.NivelActividad, t.Pregunta, t.Respuesta, coalesce(a.Nombre, ''), t.Dibujo, t.Pista "
      "FROM TablaActividades t LEFT JOIN Actividades a ON a.id = t.Actividad "
      "ORDER BY t.Actividad, t.NivelActividad, t.id");
  std::int64_t actividad = 0;
  std::int64_t nivel = 0;
  while (rows.step()) {
    // Stored levels are numbered across activities; the file counts them within each.
    if (rows.getInt64(0) != actividad) {
      actividad = rows.getInt64(0);
      nivel = 0;
    }
    ++nivel;
    out += csv::line(
        {csv::plainField(std::to_string(actividad)), csv::plainField(std::to_string(nivel)),
         csv::textField(rows.getString(2)), csv::plainField(std::to_string(rows.getInt64(3))),
         csv::textField(rows.getString(4)), csv::plainField(rows.getString(5)), csv::textField(rows.getString(6))},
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
  // Rows of one activity must arrive together, since a change of activity restarts the count at 1.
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

namespace {

// One row per activity of the questions: the file's name, else its number. An
// activity that keeps its name keeps its picture and hint, as a bank exported
// and imported again does.
void nameActivities(engine::sqlite::Connection& db, const std::vector<const Question*>& ordered) {
  std::map<int, std::string> names;
  for (const Question* q : ordered) {
    std::string& name = names[q->actividad];
    if (name.empty()) name = q->nombreActividad;
  }
  db.exec("CREATE TEMP TABLE IF NOT EXISTS ActividadesAntes AS SELECT * FROM Actividades WHERE 0");
  db.exec(
      "DELETE FROM temp.ActividadesAntes; INSERT INTO temp.ActividadesAntes SELECT * FROM Actividades;"
      "DELETE FROM Actividades");
  auto insert = db.prepare(
      "INSERT INTO Actividades (id, Nombre, Dibujo, Pista) SELECT ?1, ?2, "
      "coalesce((SELECT Dibujo FROM temp.ActividadesAntes WHERE id = ?1 AND Nombre = ?2), ''), "
      "coalesce((SELECT Pista FROM temp.ActividadesAntes WHERE id = ?1 AND Nombre = ?2), '')");
  for (const auto& [actividad, name] : names) {
    insert.reset();
    insert.bind(1, actividad);
    insert.bind(2, name.empty() ? "Actividad " + std::to_string(actividad) : name);
    insert.step();
  }
  db.exec("DROP TABLE temp.ActividadesAntes");
}

}  // namespace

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
      "INSERT INTO TablaActividades (Actividad, NivelActividad, Pregunta, Respuesta, Badges, Dibujo, Pista) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  std::int64_t global = 0;
  for (const Question* q : ordered) {
    insert.reset();
    insert.bind(1, q->actividad);
    insert.bind(2, ++global);
    insert.bind(3, q->pregunta);
    insert.bind(4, q->respuesta);
    const auto badge = badges.find({q->actividad, q->nivel});
    insert.bind(5, badge == badges.end() ? 0 : badge->second);
    insert.bind(6, q->dibujo);
    insert.bind(7, q->pista);
    insert.step();
  }
  nameActivities(db, ordered);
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
