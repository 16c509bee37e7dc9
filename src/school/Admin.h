// What the school's administrator does from the terminal: enrol and revoke
// tables, create teachers, bring in the class lists, and take the children's
// progress out for a spreadsheet. Each call is one transaction; a refusal says
// why in Spanish and changes nothing.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Error.h"
#include "school/Postgres.h"

namespace mesarion::school::admin {

// A refusal for the teacher to read; nothing was changed.
class Refused : public mesarion::Error {
 public:
  explicit Refused(std::string why) : mesarion::Error("", std::move(why)) {}
};

inline constexpr std::size_t kMaxNameBytes = 100;
inline constexpr std::size_t kMinPasswordBytes = 8;

// A new table, or a revoked one enrolled again: its key, to be shown once.
std::string enrolTable(pg::Connection& db, const std::string& name);
void revokeTable(pg::Connection& db, const std::string& name);

struct TeacherDone {
  bool created = false;
  bool administrator = false;
};
// Creates the teacher, or sets a new password; adds the classes named (made if new).
TeacherDone setTeacher(pg::Connection& db, const std::string& name, const std::string& password,
                       const std::vector<std::string>& classes);

struct ImportDone {
  int added = 0;
  int alreadyThere = 0;
};
// `Clase,Nombre` rows; a child named twice in one class refuses the whole file.
ImportDone importChildren(pg::Connection& db, std::string_view csvText);
std::string exportChildren(pg::Connection& db);

// The game's progress columns and its answer columns, each row with `mesa`:
// the table of the level's best result, or of the answer.
std::string progressCsv(pg::Connection& db);
std::string answersCsv(pg::Connection& db);

}  // namespace mesarion::school::admin
