#include "data/ProgressExport.h"

#include "data/Csv.h"
#include "data/ReviewList.h"
#include "store/Sqlite.h"

namespace mesarion::data {

namespace sqlite = engine::sqlite;

namespace {

// Rows are gathered up to this size before they are handed on.
constexpr std::size_t kPieceBytes = 64 * 1024;

// Collects rows and hands them to the sink in pieces of about kPieceBytes.
class Pieces {
 public:
  explicit Pieces(const TextSink& sink) : sink_(sink) {}
  ~Pieces() = default;
  Pieces(const Pieces&) = delete;
  Pieces& operator=(const Pieces&) = delete;

  void add(const std::string& text) {
    buffer_ += text;
    if (buffer_.size() >= kPieceBytes) flush();
  }
  void flush() {
    if (buffer_.empty()) return;
    sink_(buffer_);
    buffer_.clear();
  }

 private:
  const TextSink& sink_;
  std::string buffer_;
};

std::string number(std::int64_t n) { return csv::plainField(std::to_string(n)); }

bool hasAnswerRecord(sqlite::Connection& db) {
  return db.scalar("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'Respuestas'").value_or(0) > 0;
}

// Levels are stored numbered across activities; the teacher counts them within
// each, as the answer record does. One pass over the levels and one over the
// answers, grouped (by their index where the file has it), joined by that number.
constexpr const char* kLevelsByNumber =
    "WITH numerados AS (SELECT Actividad, Nivel, Estrellas, Record,"
    " count(*) OVER (PARTITION BY Actividad ORDER BY Nivel) AS numero FROM Niveles)";
constexpr const char* kProgressWithAnswers =
    ", intentos AS (SELECT Actividad, Nivel, count(*) AS intentos, sum(Correcta = 1) AS aciertos"
    " FROM Respuestas GROUP BY Actividad, Nivel)"
    " SELECT n.Actividad, n.numero, n.Estrellas, n.Record, coalesce(i.intentos, 0), coalesce(i.aciertos, 0)"
    " FROM numerados n LEFT JOIN intentos i ON i.Actividad = n.Actividad AND i.Nivel = n.numero"
    " ORDER BY n.Actividad, n.Nivel";
constexpr const char* kProgressWithoutAnswers =
    " SELECT Actividad, numero, Estrellas, Record, 0, 0 FROM numerados ORDER BY Actividad, Nivel";

void appendProgress(const ProfileDatabase& profile, Pieces& out) {
  sqlite::Connection db(profile.file, sqlite::OpenMode::ReadOnly);
  const std::int64_t medallas = db.scalar("SELECT count(*) FROM RewardsUser WHERE Estado = 1").value_or(0);
  const std::int64_t repaso = waitingQuestions(db);
  auto rows =
      db.prepare(std::string(kLevelsByNumber) + (hasAnswerRecord(db) ? kProgressWithAnswers : kProgressWithoutAnswers));
  while (rows.step()) {
    out.add(csv::line({csv::textField(profile.name), number(rows.getInt64(0)), number(rows.getInt64(1)),
                       number(rows.getInt64(2)), number(rows.getInt64(3)), number(rows.getInt64(4)),
                       number(rows.getInt64(5)), number(medallas), number(repaso)}));
  }
}

void appendAnswers(const ProfileDatabase& profile, Pieces& out) {
  sqlite::Connection db(profile.file, sqlite::OpenMode::ReadOnly);
  if (!hasAnswerRecord(db)) return;
  auto rows =
      db.prepare("SELECT Momento, Perfil, Actividad, Nivel, Pregunta, Figura, Correcta FROM Respuestas ORDER BY id");
  while (rows.step()) {
    out.add(csv::line({csv::textField(rows.getString(0)), csv::textField(rows.getString(1)), number(rows.getInt64(2)),
                       number(rows.getInt64(3)), csv::textField(rows.getString(4)), number(rows.getInt64(5)),
                       csv::plainField(rows.getInt64(6) != 0 ? "correcta" : "incorrecta")}));
  }
}

std::string collect(void (*write)(const std::vector<ProfileDatabase>&, const TextSink&),
                    const std::vector<ProfileDatabase>& profiles) {
  std::string text;
  write(profiles, [&](std::string_view piece) { text += piece; });
  return text;
}

}  // namespace

void writeProgressCsv(const std::vector<ProfileDatabase>& profiles, const TextSink& sink) {
  Pieces out(sink);
  out.add(std::string(csv::kByteOrderMark) + csv::line({"perfil", "actividad", "nivel", "estrellas", "record",
                                                        "intentos", "aciertos", "medallas", "repaso"}));
  for (const ProfileDatabase& p : profiles) appendProgress(p, out);
  out.flush();
}

std::string progressCsv(const std::vector<ProfileDatabase>& profiles) { return collect(writeProgressCsv, profiles); }

void writeAnswersCsv(const std::vector<ProfileDatabase>& profiles, const TextSink& sink) {
  Pieces out(sink);
  out.add(std::string(csv::kByteOrderMark) +
          csv::line({"momento", "perfil", "actividad", "nivel", "pregunta", "figura", "resultado"}));
  for (const ProfileDatabase& p : profiles) appendAnswers(p, out);
  out.flush();
}

std::string answersCsv(const std::vector<ProfileDatabase>& profiles) { return collect(writeAnswersCsv, profiles); }

}  // namespace mesarion::data
