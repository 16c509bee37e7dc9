#include "data/ReviewList.h"

#include <ctime>

namespace mesarion::data {

namespace sqlite = engine::sqlite;

ReviewState afterFirstTry(const ReviewState& before, bool right, std::string_view day) {
  if (!right) return {true, 0, ""};
  if (!before.waiting || day == before.lastRightDay) return before;
  ReviewState after{true, before.rightDays + 1, std::string(day)};
  if (after.rightDays >= kRightDaysToLeave) return {};
  return after;
}

std::string localDay(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&t, &local);
  char text[16];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return std::string(text, n);
}

namespace {

bool hasReviewTable(sqlite::Connection& db) {
  return db.scalar("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'Repaso'").value_or(0) > 0;
}

}  // namespace

void recordFirstTry(sqlite::Connection& db, const ReviewQuestion& question, bool right, std::string_view day) {
  // A file whose layout step has not run yet keeps no list; the answer is still recorded.
  if (!hasReviewTable(db)) return;
  auto find = db.prepare(
      "SELECT id, DiasBien, UltimoDiaBien FROM Repaso WHERE Actividad = ?1 AND Pregunta = ?2 AND Respuesta = ?3");
  find.bind(1, question.actividad);
  find.bind(2, question.pregunta);
  find.bind(3, question.respuesta);
  ReviewState before;
  std::int64_t id = 0;
  if (find.step()) {
    id = find.getInt64(0);
    before = {true, static_cast<int>(find.getInt64(1)), find.getString(2)};
  }
  const ReviewState after = afterFirstTry(before, right, day);
  if (after == before) return;
  if (!after.waiting) {
    auto remove = db.prepare("DELETE FROM Repaso WHERE id = ?1");
    remove.bind(1, id);
    remove.step();
    return;
  }
  if (id != 0) {
    auto change = db.prepare("UPDATE Repaso SET DiasBien = ?1, UltimoDiaBien = ?2 WHERE id = ?3");
    change.bind(1, after.rightDays);
    change.bind(2, after.lastRightDay);
    change.bind(3, id);
    change.step();
    return;
  }
  // The picture and hint of the question as the bank has it now; none when it is gone.
  auto add = db.prepare(
      "INSERT INTO Repaso (Actividad, Pregunta, Respuesta, Dibujo, Pista, DiasBien, UltimoDiaBien) "
      "SELECT ?1, ?2, ?3, coalesce(max(Dibujo), ''), coalesce(max(Pista), ''), ?4, ?5 FROM "
      "(SELECT Dibujo, Pista FROM TablaActividades WHERE Actividad = ?1 AND Pregunta = ?2 AND Respuesta = ?3 "
      "ORDER BY NivelActividad LIMIT 1)");
  add.bind(1, question.actividad);
  add.bind(2, question.pregunta);
  add.bind(3, question.respuesta);
  add.bind(4, after.rightDays);
  add.bind(5, after.lastRightDay);
  add.step();
}

std::int64_t waitingQuestions(sqlite::Connection& db) {
  if (!hasReviewTable(db)) return 0;
  return db.scalar("SELECT count(*) FROM Repaso").value_or(0);
}

}  // namespace mesarion::data
