// Comma-separated text as spreadsheets write and read it (RFC 4180): fields
// quoted with '"' may hold the separator, quotes (doubled) and line breaks;
// lines end in LF or CRLF; a UTF-8 byte-order mark at the start is skipped.
// The separator is a comma, or a semicolon as a spreadsheet set to Spanish (or
// any language whose decimals take a comma) writes and expects. Writing quotes
// what needs it and keeps text cells from being taken as formulas.
// Pure functions; any thread.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mesarion::data::csv {

// One record and the line of the file it starts on (from 1).
struct Record {
  int line = 0;
  std::vector<std::string> fields;
};

// The two separators a spreadsheet writes.
inline constexpr char kComma = ',';
inline constexpr char kSemicolon = ';';

// A file that is not well-formed CSV: an unclosed quote, or text after a closing
// quote. The message is Spanish, for the teacher who wrote the file.
class Error : public std::runtime_error {
 public:
  Error(int line, const std::string& what) : std::runtime_error(what), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

// Written at the start of a file so that spreadsheets read it as UTF-8.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Every record of the text, its fields split at `separator`; blank lines are
// skipped. Throws csv::Error.
std::vector<Record> parse(std::string_view text, char separator = kComma);

// The separator of a file, read from its first line that is not blank (the
// header): the one of kComma and kSemicolon found there outside quotes, the more
// frequent when both are; nothing when neither is.
std::optional<char> separatorOf(std::string_view text);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(std::string_view bytes);

// Spreadsheets run a cell that starts with one of these as a formula.
bool looksLikeFormula(std::string_view text);

// A text cell: an apostrophe before a formula-leading character, so that the
// spreadsheet shows it as text; then quoted when needed.
std::string textField(std::string_view text);
// A number cell, or any cell that must stay as it is: only quoted when needed.
std::string plainField(std::string_view text);
// The inverse of textField's apostrophe, for a file read back.
std::string fromTextField(std::string_view cell);

// Fields already made by textField/plainField, joined with `separator`, ended by
// CRLF. A field holding either separator is quoted, so it reads the same in both.
std::string line(const std::vector<std::string>& fields, char separator = kComma);

}  // namespace mesarion::data::csv
