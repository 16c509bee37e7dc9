#include "school/pages/Content.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <map>
#include <set>

#include "data/Csv.h"

namespace mesarion::school::pages {

namespace csv = data::csv;

namespace {

constexpr const char* kColumns[] = {"actividad", "nivel", "pregunta", "respuesta"};
constexpr std::size_t kColumnCount = 4;

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::optional<int> numberIn(std::string_view text, int low, int high) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace

CheckedQuestions checkQuestions(std::string_view bytes) {
  CheckedQuestions out;
  const auto fail = [&out](int line, const std::string& what) {
    out.problems.push_back("línea " + std::to_string(line) + ": " + what);
  };
  if (bytes.size() > kMaxQuestionsFileBytes) {
    out.problems.push_back("el archivo es demasiado grande");
    return out;
  }
  if (!csv::isValidUtf8(bytes)) {
    out.problems.push_back("el archivo no está en UTF-8 (guárdelo como «CSV UTF-8»)");
    return out;
  }
  std::vector<csv::Record> records;
  try {
    records = csv::parse(bytes);
  } catch (const csv::Error& e) {
    fail(e.line(), e.what());
    return out;
  }
  bool header = !records.empty() && records[0].fields.size() == kColumnCount;
  for (std::size_t i = 0; header && i < kColumnCount; ++i) header = lower(records[0].fields[i]) == kColumns[i];
  if (!header) {
    fail(records.empty() ? 1 : records[0].line, "la primera línea debe ser actividad,nivel,pregunta,respuesta");
    return out;
  }
  std::map<int, std::set<int>> levels;
  std::map<std::pair<int, int>, int> seen;
  std::string text = std::string(csv::kByteOrderMark) + csv::line({"actividad", "nivel", "pregunta", "respuesta"});
  for (std::size_t i = 1; i < records.size(); ++i) {
    const csv::Record& r = records[i];
    if (r.fields.size() != kColumnCount) {
      fail(r.line, "tiene " + std::to_string(r.fields.size()) + " columnas; se esperan 4");
      continue;
    }
    const auto activity = numberIn(r.fields[0], 1, kMaxActivity);
    const auto level = numberIn(r.fields[1], 1, kMaxLevel);
    const std::string question = csv::fromTextField(r.fields[2]);
    const auto figure = numberIn(r.fields[3], 1, kMaxFigure);
    if (!activity) fail(r.line, "la actividad debe ser un número del 1 al " + std::to_string(kMaxActivity));
    if (!level) fail(r.line, "el nivel debe ser un número del 1 al " + std::to_string(kMaxLevel));
    if (question.empty()) fail(r.line, "falta la pregunta");
    if (question.size() > kMaxQuestionBytes) fail(r.line, "la pregunta es demasiado larga");
    if (!figure) fail(r.line, "la respuesta debe ser el número de una figura, del 1 al 9");
    if (!activity || !level) continue;
    const auto [at, fresh] = seen.emplace(std::make_pair(*activity, *level), r.line);
    if (!fresh) {
      fail(r.line, "el nivel " + std::to_string(*level) + " de la actividad " + std::to_string(*activity) +
                       " ya está en la línea " + std::to_string(at->second));
    }
    levels[*activity].insert(*level);
    if (figure && !question.empty()) {
      text += csv::line({csv::plainField(r.fields[0]), csv::plainField(r.fields[1]), csv::textField(question),
                         csv::plainField(r.fields[3])});
      ++out.count;
    }
  }
  for (const auto& [activity, numbers] : levels) {
    int expected = 1;
    for (const int n : numbers) {
      if (n != expected) {
        out.problems.push_back("a la actividad " + std::to_string(activity) + " le falta el nivel " +
                               std::to_string(expected));
        break;
      }
      ++expected;
    }
  }
  if (out.count == 0 && out.problems.empty()) out.problems.push_back("el archivo no tiene ninguna pregunta");
  if (out.problems.empty()) out.csv = std::move(text);
  return out;
}

std::optional<ClassContent> classContent(pg::Connection& db, std::int64_t classId) {
  const pg::Result r = db.exec(
      "SELECT k.preguntas, k.cuantas, to_char(k.cambiado, 'DD/MM/YYYY HH24:MI'), coalesce(d.nombre, '')"
      " FROM contenidos k LEFT JOIN docentes d ON d.id = k.docente WHERE k.clase = $1",
      {std::to_string(classId)});
  if (r.rows() != 1) return std::nullopt;
  ClassContent c;
  c.count = static_cast<int>(r.integer(0, 1));
  c.changed = r.text(0, 2);
  c.by = r.text(0, 3);
  c.questions.id = "contenido";
  c.questions.title = "Las preguntas de la clase";
  c.questions.columns = {"actividad", "nivel", "pregunta", "respuesta"};
  // What is kept passed the check when it came; it is read back the same way.
  const std::vector<csv::Record> records = csv::parse(r.text(0, 0));
  for (std::size_t i = 1; i < records.size(); ++i) {
    const auto& f = records[i].fields;
    if (f.size() != kColumnCount) continue;
    c.questions.add(
        {Cell{f[0], true, {}}, Cell{f[1], true, {}}, Cell{csv::fromTextField(f[2]), false, {}}, Cell{f[3], true, {}}});
  }
  return c;
}

void storeContent(pg::Connection& db, std::int64_t classId, std::int64_t teacher, const CheckedQuestions& checked) {
  db.exec(
      "INSERT INTO contenidos (clase, preguntas, cuantas, docente) VALUES ($1, $2, $3, $4)"
      " ON CONFLICT (clase) DO UPDATE SET preguntas = $2, cuantas = $3, docente = $4, cambiado = now()",
      {std::to_string(classId), checked.csv, std::to_string(checked.count), std::to_string(teacher)});
}

std::string contentForTables(pg::Connection& db) {
  const pg::Result r = db.exec(
      "SELECT c.nombre, k.preguntas, to_char(k.cambiado AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"')"
      " FROM contenidos k JOIN clases c ON c.id = k.clase ORDER BY c.nombre");
  nlohmann::json classes = nlohmann::json::array();
  for (int i = 0; i < r.rows(); ++i) {
    classes.push_back({{"nombre", r.text(i, 0)}, {"preguntas", r.text(i, 1)}, {"cambiado", r.text(i, 2)}});
  }
  return nlohmann::json{{"clases", classes}}.dump();
}

}  // namespace mesarion::school::pages
