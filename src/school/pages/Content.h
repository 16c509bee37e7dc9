// A class's own questions: a file in the CSV of `mesarion preguntas`
// (actividad,nivel,pregunta,respuesta) checked whole, kept per class, shown and
// exported again, and handed to every table of the school when it next asks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "school/Postgres.h"
#include "school/pages/Reports.h"

namespace mesarion::school::pages {

inline constexpr int kMaxActivity = 999;
inline constexpr int kMaxLevel = 999;
inline constexpr int kMaxFigure = 9;
inline constexpr std::size_t kMaxQuestionBytes = 500;
inline constexpr std::size_t kMaxQuestionsFileBytes = 512 * 1024;
inline constexpr std::size_t kMaxProblemsShown = 20;

struct CheckedQuestions {
  std::string csv;  // written again in the game's dialect, when there are no problems
  int count = 0;
  std::vector<std::string> problems;  // each with its line
};

// The same rules the game's import keeps: the header, four columns, numbers in
// range, a question on every row, each level of an activity once and levels 1,
// 2, ... without a gap, UTF-8 throughout.
CheckedQuestions checkQuestions(std::string_view bytes);

struct ClassContent {
  int count = 0;
  std::string changed;  // DD/MM/YYYY HH:MM
  std::string by;       // the teacher who sent it
  Table questions;
};

std::optional<ClassContent> classContent(pg::Connection& db, std::int64_t classId);
void storeContent(pg::Connection& db, std::int64_t classId, std::int64_t teacher, const CheckedQuestions& checked);

// Every class's questions, for a table: {"clases": [{"nombre", "preguntas", "cambiado"}]}.
std::string contentForTables(pg::Connection& db);

}  // namespace mesarion::school::pages
