#include "data/ProgressExport.h"

#include <ctime>

#include "data/AnswerTime.h"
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

// Asks the schema first, because preparing a query that names an absent table is an error in
// SQLite.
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

void appendProgress(const ProfileDatabase& profile, char separator, Pieces& out) {
  sqlite::Connection db(profile.file, sqlite::OpenMode::ReadOnly);
  const std::int64_t medallas = db.scalar("SELECT count(*) FROM RewardsUser WHERE Estado = 1").value_or(0);
  const std::int64_t repaso = waitingQuestions(db);
  auto rows =
      db.prepare(std::string(kLevelsByNumber) + (hasAnswerRecord(db) ? kProgressWithAnswers : kProgressWithoutAnswers));
  // The badges are the profile's, not a level's: said once, on its first row, so
  // that the column adds up to the badges earned.
  bool first = true;
  while (rows.step()) {
    out.add(csv::line(
        {csv::textField(profile.name), number(rows.getInt64(0)), number(rows.getInt64(1)), number(rows.getInt64(2)),
         number(rows.getInt64(3)), number(rows.getInt64(4)), number(rows.getInt64(5)),
         first ? number(medallas) : std::string(), first ? number(repaso) : std::string()},
        separator));
    first = false;
  }
}

// Every profile's answers, gathered into a private temporary database that SQLite
// keeps on disk, so that they come out in time order across the profiles whatever
// their number, one profile's file open at a time. The stamps are UTC of one
// width, which sort as text; answers of the same second keep the profiles' order.
sqlite::Connection answersInTimeOrder(const std::vector<ProfileDatabase>& profiles) {
  sqlite::Connection all("", sqlite::OpenMode::ReadWriteCreate);
  all.exec(
      "CREATE TABLE Todas (Momento TEXT, Orden INTEGER, id INTEGER, Perfil TEXT, Actividad INTEGER, Nivel INTEGER,"
      " Pregunta TEXT, Figura INTEGER, Correcta INTEGER)");
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    sqlite::Connection db(profiles[i].file, sqlite::OpenMode::ReadOnly);
    if (!hasAnswerRecord(db)) continue;
    auto rows = db.prepare("SELECT Momento, id, Perfil, Actividad, Nivel, Pregunta, Figura, Correcta FROM Respuestas");
    auto insert = all.prepare("INSERT INTO Todas VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    all.exec("BEGIN");
    while (rows.step()) {
      insert.reset();
      insert.bind(1, rows.getString(0));
      insert.bind(2, static_cast<std::int64_t>(i));
      insert.bind(3, rows.getInt64(1));
      insert.bind(4, rows.getString(2));
      insert.bind(5, rows.getInt64(3));
      insert.bind(6, rows.getInt64(4));
      insert.bind(7, rows.getString(5));
      insert.bind(8, rows.getInt64(6));
      insert.bind(9, rows.getInt64(7));
      insert.step();
    }
    all.exec("COMMIT");
  }
  return all;
}

void appendAnswers(const std::vector<ProfileDatabase>& profiles, char separator, Pieces& out) {
  sqlite::Connection all = answersInTimeOrder(profiles);
  auto rows = all.prepare(
      "SELECT Momento, Perfil, Actividad, Nivel, Pregunta, Figura, Correcta FROM Todas ORDER BY Momento, Orden, id");
  while (rows.step()) {
    out.add(csv::line({csv::textField(localTimestamp(rows.getString(0))), csv::textField(rows.getString(1)),
                       number(rows.getInt64(2)), number(rows.getInt64(3)), csv::textField(rows.getString(4)),
                       number(rows.getInt64(5)), csv::plainField(rows.getInt64(6) != 0 ? "correcta" : "incorrecta")},
                      separator));
  }
}

std::string collect(void (*write)(const std::vector<ProfileDatabase>&, const TextSink&, char),
                    const std::vector<ProfileDatabase>& profiles, char separator) {
  std::string text;
  write(
      profiles, [&](std::string_view piece) { text += piece; }, separator);
  return text;
}

}  // namespace

void writeProgressCsv(const std::vector<ProfileDatabase>& profiles, const TextSink& sink, char separator) {
  Pieces out(sink);
  out.add(std::string(csv::kByteOrderMark) + csv::line({"perfil", "actividad", "nivel", "estrellas", "record",
                                                        "intentos", "aciertos", "medallas", "repaso"},
                                                       separator));
  for (const ProfileDatabase& p : profiles) appendProgress(p, separator, out);
  out.flush();
}

std::string progressCsv(const std::vector<ProfileDatabase>& profiles, char separator) {
  return collect(writeProgressCsv, profiles, separator);
}

void writeAnswersCsv(const std::vector<ProfileDatabase>& profiles, const TextSink& sink, char separator) {
  // The machine's time zone as it is now, should it have been changed since the program started.
  tzset();
  Pieces out(sink);
  out.add(std::string(csv::kByteOrderMark) +
          csv::line({"momento", "perfil", "actividad", "nivel", "pregunta", "figura", "resultado"}, separator));
  appendAnswers(profiles, separator, out);
  out.flush();
}

std::string answersCsv(const std::vector<ProfileDatabase>& profiles, char separator) {
  return collect(writeAnswersCsv, profiles, separator);
}

}  // namespace mesarion::data
