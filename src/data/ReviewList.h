// The review list of one child: the questions missed at the first try, asked
// again until the child has answered each right at the first try on two
// different days. The rule is a pure function over one question's history; the
// list itself is the Repaso table of the child's own database. The rule: any
// thread; the table: main thread only.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "store/Sqlite.h"

namespace mesarion::data {

// What the list holds of one question.
struct ReviewState {
  bool waiting = false;
  // Days on which it was answered right at the first try since it last joined.
  int rightDays = 0;
  // The last of those days, as YYYY-MM-DD; '' before the first.
  std::string lastRightDay;
  friend bool operator==(const ReviewState&, const ReviewState&) = default;
};

// Right at the first try on this many different days, a question leaves the list.
inline constexpr int kRightDaysToLeave = 2;

// The state after a first try on `day`: a miss puts the question on the list
// (again from no right days: it is not learnt yet); a right answer on a day not
// counted yet counts one, and the second such day takes it off. A right answer
// to a question not waiting changes nothing.
ReviewState afterFirstTry(const ReviewState& before, bool right, std::string_view day);

// The child's day of a moment, on this machine's clock: YYYY-MM-DD.
std::string localDay(std::chrono::system_clock::time_point when);

// One question as the list keeps it: what is asked, its answer, and what the
// exercise shows and says with it.
struct ReviewQuestion {
  int actividad = 0;
  std::string pregunta;
  int respuesta = 0;
};

// Applies the rule to the question's row of the Repaso table (made, changed or
// removed); its picture and hint are taken from the question bank when it
// joins. Runs in the caller's transaction, if any. Throws engine::sqlite::Error.
void recordFirstTry(engine::sqlite::Connection& db, const ReviewQuestion& question, bool right, std::string_view day);

// How many questions wait in the file's list; 0 for a file without one.
std::int64_t waitingQuestions(engine::sqlite::Connection& db);

}  // namespace mesarion::data
