// A teacher's own questions: reading and checking a questions file (CSV with
// the columns actividad, nivel, pregunta, respuesta, and optionally after them
// nombre_actividad, dibujo, pista), writing the question bank
// out as such a file, and replacing the bank while keeping every level's
// progress. Works on a connection of its own; main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/Sqlite.h"

namespace mesarion::data {

struct Question {
  int actividad = 0;
  int nivel = 0;
  std::string pregunta;
  int respuesta = 0;
  // The activity's name ('' = named by its number), the things drawn beside the
  // question ('' or 'manzana:3') and its hint ('' = the activity's).
  std::string nombreActividad;
  std::string dibujo;
  std::string pista;
};

// One fault of a questions file, with the line of the file it is on.
struct QuestionProblem {
  int line = 0;
  std::string message;
};

struct ParsedQuestions {
  std::vector<Question> questions;
  // Every fault found, in line order; the questions are to be used only when this is empty.
  std::vector<QuestionProblem> problems;
};

// Bounds that keep a file sensible for a child's screen and the database.
inline constexpr int kMaxActividad = 999;
inline constexpr int kMaxNivel = 999;
inline constexpr std::size_t kMaxPreguntaBytes = 500;

// The header line the file starts with: the four columns every file has, or
// those and the three that name the activity and add a picture and a hint.
inline constexpr std::string_view kQuestionsHeader = "actividad,nivel,pregunta,respuesta";
inline constexpr std::string_view kQuestionsHeaderWithPictures =
    "actividad,nivel,pregunta,respuesta,nombre_actividad,dibujo,pista";

// The pictures a question may show (assets/art/dibujo-<name>.svg), and how many of one.
inline constexpr std::string_view kPictureNames[] = {"manzana", "pez",   "estrella", "pelota", "flor",
                                                     "pato",    "coche", "globo",    "gato"};
inline constexpr int kMaxDibujoCount = 9;
// Whether a Dibujo value is '' or one of the pictures, a colon and a count from 1 to 9.
bool isValidDibujo(std::string_view dibujo);

// Reads and checks a whole file: the header, four (or seven) columns per row,
// numbers in range, a question on every row, a known picture, one name per
// activity, each level of an activity once and levels 1, 2, ... without a gap,
// and UTF-8 throughout. The columns are separated by commas or by semicolons,
// whichever the header line has.
ParsedQuestions parseQuestions(std::string_view bytes);

// The question bank as a questions file of seven columns, ordered by activity and
// level, its columns separated by `separator` (csv::kComma or csv::kSemicolon).
std::string exportQuestions(engine::sqlite::Connection& db, char separator = ',');

// Replaces the question bank in one transaction: a level that stays keeps its
// stars, record and state (and its badge picture), a new level gets a locked
// row (playable when it is an activity's first, or follows a level with stars),
// a level that is gone loses its row; the bank is then marked the teacher's own
// with `version`. The activities are named as the file names them (by their
// number when it does not), keeping the picture and hint of an activity whose
// name stays. Levels are stored numbered across activities (activity 1's
// first), so that a level's number names it alone; a level is matched to its
// progress by its activity and its number within it. Throws
// engine::sqlite::Error and changes nothing on failure.
void replaceQuestions(engine::sqlite::Connection& db, const std::vector<Question>& questions, std::int64_t version);
// The same inside a transaction the caller holds (several databases replaced
// together, committed once every one has been written).
void writeQuestions(engine::sqlite::Connection& db, const std::vector<Question>& questions, std::int64_t version);

// Brings Niveles in line with the questions, as replaceQuestions describes, in
// the order of the levels' numbers; to be run inside the caller's transaction.
void syncLevels(engine::sqlite::Connection& db);

}  // namespace mesarion::data
