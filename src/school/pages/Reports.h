// What the teacher's pages show, read from the school's records: the children of
// a class, one child, and the questions of a class. Each list is a Table, so that
// a page draws it and the same rows download as CSV.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "school/Postgres.h"

namespace mesarion::school::pages {

// The rule for a child who needs help, stated on the class's page as it is counted.
inline constexpr int kHelpWrongAnswers = 5;
inline constexpr int kHelpDays = 7;
inline constexpr int kPlotDays = 28;
inline constexpr int kMissedQuestions = 10;

struct Cell {
  std::string text;
  bool number = false;
  std::string link;  // a page of ours, or empty
};

struct Table {
  std::string id;  // the CSV's name, a fixed word
  std::string title;
  std::vector<std::string> columns;
  std::vector<std::vector<Cell>> rows;
  std::vector<bool> marked;  // per row: shown with the help sign
  std::string empty;         // what the page says when there are no rows

  // A row and its mark, so that the two lists stay in step.
  void add(std::vector<Cell> row, bool mark = false) {
    rows.push_back(std::move(row));
    marked.push_back(mark);
  }
};

// UTF-8 with a byte-order mark and a header row, as the game's own exports.
std::string toCsv(const Table& table);

enum class ChildOrder { name, help, answers, firstTry, lastPlayed };

struct ClassFilter {
  std::string search;  // part of a name, any case
  bool onlyHelp = false;
  ChildOrder order = ChildOrder::name;
};

struct ClassInfo {
  std::int64_t id = 0;
  std::string name;
  long long children = 0;
};

// The classes the teacher may open.
std::vector<ClassInfo> classesOf(pg::Connection& db, std::int64_t teacher, bool administrator);
std::string className(pg::Connection& db, std::int64_t classId);

Table classChildren(pg::Connection& db, std::int64_t classId, const ClassFilter& filter);
// The hardest first: the smallest share of children right at their first try.
Table classQuestions(pg::Connection& db, std::int64_t classId);

struct Day {
  std::string label;  // DD/MM
  long long right = 0;
  long long wrong = 0;
};

struct ChildReport {
  std::string name;
  std::int64_t classId = 0;
  std::string className;
  long long earned = 0;
  long long spent = 0;
  std::vector<std::string> badges;
  std::vector<Day> days;  // the last kPlotDays, oldest first
  Table map;
  Table missed;
  Table perDay;
};

ChildReport childReport(pg::Connection& db, std::int64_t childId);

// Answers per day as bars, right below and wrong above, told apart by fill
// pattern and sign as well as by colour. Only numbers and dates go into it.
std::string answersPlot(const std::vector<Day>& days);

}  // namespace mesarion::school::pages
