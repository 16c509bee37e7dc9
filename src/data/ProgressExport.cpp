/*
 * Builds two CSV texts in memory by opening each profile's database read-only in turn and
 * appending its rows below a shared header line. Levels are stored with numbers that run across
 * activities, so the progress query works out each level's number within its activity, which is
 * also how the answer record is matched. A database without the answer table still exports its
 * levels. An error in one profile ends the whole export, with no partial text returned.
 */
#include "data/ProgressExport.h"

#include "data/Csv.h"
#include "engine/Sqlite.h"

namespace mesarion::data {

namespace sqlite = engine::sqlite;

namespace {

std::string number(std::int64_t n) { return csv::plainField(std::to_string(n)); }

// Asks the schema first, because preparing a query that names an absent table is an error in
// SQLite.
bool hasAnswerRecord(sqlite::Connection& db) {
  return db.scalar("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'Respuestas'").value_or(0) > 0;
}

void appendProgress(const ProfileDatabase& profile, std::string& out) {
  sqlite::Connection db(profile.file, sqlite::OpenMode::ReadOnly);
  // Counted once per profile and repeated on each of its level rows.
  const std::int64_t medallas = db.scalar("SELECT count(*) FROM RewardsUser WHERE Estado = 1").value_or(0);
  // Levels are stored numbered across activities; the teacher counts them within each,
  // as the answer record does.
  constexpr const char* kNumber =
      "(SELECT count(*) FROM Niveles m WHERE m.Actividad = n.Actividad AND m.Nivel <= n.Nivel)";
  // Both forms yield two columns, attempts then correct ones, so the column indexes read below
  // hold with or without the table.
  const std::string attempts =
      hasAnswerRecord(db)
          ? std::string("(SELECT count(*) FROM Respuestas r WHERE r.Actividad = n.Actividad AND r.Nivel = ") +
                kNumber + "), (SELECT count(*) FROM Respuestas r WHERE r.Actividad = n.Actividad AND r.Nivel = " +
                kNumber + " AND r.Correcta = 1)"
          : "0, 0";
  // If activity 2 has stored levels 4, 5 and 6, the row with level 5 counts 4 and 5 and comes out
  // as level 2.
  auto rows = db.prepare(std::string("SELECT n.Actividad, ") + kNumber + ", n.Estrellas, n.Record, " + attempts +
                         " FROM Niveles n ORDER BY n.Actividad, n.Nivel");
  while (rows.step()) {
    out += csv::line({csv::textField(profile.name), number(rows.getInt64(0)), number(rows.getInt64(1)),
                      number(rows.getInt64(2)), number(rows.getInt64(3)), number(rows.getInt64(4)),
                      number(rows.getInt64(5)), number(medallas)});
  }
}

void appendAnswers(const ProfileDatabase& profile, std::string& out) {
  sqlite::Connection db(profile.file, sqlite::OpenMode::ReadOnly);
  if (!hasAnswerRecord(db)) return;
  // The profile name in these rows is the one stored with the answer, not the name in the given
  // profile.
  auto rows = db.prepare(
      "SELECT Momento, Perfil, Actividad, Nivel, Pregunta, Figura, Correcta FROM Respuestas ORDER BY id");
  while (rows.step()) {
    out += csv::line({csv::textField(rows.getString(0)), csv::textField(rows.getString(1)),
                      number(rows.getInt64(2)), number(rows.getInt64(3)), csv::textField(rows.getString(4)),
                      number(rows.getInt64(5)), csv::plainField(rows.getInt64(6) != 0 ? "correcta" : "incorrecta")});
  }
}

}  // namespace

// The byte order mark lets spreadsheet programs recognise UTF-8. With no profiles the result is
// the mark and the header line.
std::string progressCsv(const std::vector<ProfileDatabase>& profiles) {
  std::string out = std::string(csv::kByteOrderMark) +
                    csv::line({"perfil", "actividad", "nivel", "estrellas", "record", "intentos", "aciertos",
                               "medallas"});
  for (const ProfileDatabase& p : profiles) appendProgress(p, out);
  return out;
}

std::string answersCsv(const std::vector<ProfileDatabase>& profiles) {
  std::string out = std::string(csv::kByteOrderMark) +
                    csv::line({"momento", "perfil", "actividad", "nivel", "pregunta", "figura", "resultado"});
  for (const ProfileDatabase& p : profiles) appendAnswers(p, out);
  return out;
}

}  // namespace mesarion::data
