#include "data/Csv.h"

#include <cstdint>

namespace mesarion::data::csv {

namespace {

// Walks the text one character at a time, counting lines.
class Reader {
 public:
  Reader(std::string_view text, char separator) : text_(text), separator_(separator) {
    if (text_.starts_with(kByteOrderMark)) text_.remove_prefix(kByteOrderMark.size());
  }

  std::vector<Record> records() {
    std::vector<Record> out;
    while (!done()) {
      Record r = record();
      // A line holding just "" is a record with one empty field, not a blank line; lastWasQuoted_
      // tells the two apart.
      const bool blank = r.fields.size() == 1 && r.fields[0].empty() && !lastWasQuoted_;
      if (!blank) out.push_back(std::move(r));
    }
    return out;
  }

 private:
  bool done() const { return at_ >= text_.size(); }
  char peek() const { return text_[at_]; }

  // Consumes a line end (LF, CRLF or a lone CR) if one is next.
  bool lineEnd() {
    if (done()) return false;
    if (peek() == '\n') {
      ++at_;
    } else if (peek() == '\r') {
      ++at_;
      if (!done() && peek() == '\n') ++at_;
    } else {
      return false;
    }
    ++line_;
    return true;
  }

  Record record() {
    Record r;
    r.line = line_;
    lastWasQuoted_ = false;
    while (true) {
      r.fields.push_back(field());
      if (done() || lineEnd()) return r;
      ++at_;  // the separator
      if (done()) {
        r.fields.emplace_back();
        return r;
      }
    }
  }

  std::string field() {
    if (!done() && peek() == '"') return quoted();
    std::string value;
    while (!done() && peek() != separator_ && peek() != '\n' && peek() != '\r') {
      if (peek() == '"') {
        throw Error(line_,
                    "hay comillas dentro de un campo que no empieza con comillas: escriba todo el campo "
                    "entre comillas y cada comilla de dentro dos veces (\"\")");
      }
      value += text_[at_++];
    }
    return value;
  }

  std::string quoted() {
    const int start = line_;
    lastWasQuoted_ = true;
    ++at_;
    std::string value;
    while (true) {
      if (done()) throw Error(start, "un campo abre comillas y no las cierra");
      const char c = text_[at_++];
      if (c == '"') {
        if (!done() && peek() == '"') {
          value += '"';
          ++at_;
          continue;
        }
        if (!done() && peek() != separator_ && peek() != '\n' && peek() != '\r') {
          throw Error(line_, "hay texto después de las comillas que cierran un campo");
        }
        return value;
      }
      if (c == '\n' || (c == '\r' && (done() || peek() != '\n'))) ++line_;
      value += c;
    }
  }

  std::string_view text_;
  char separator_;
  std::size_t at_ = 0;
  int line_ = 1;
  bool lastWasQuoted_ = false;
};

bool needsQuotes(std::string_view text) {
  if (text.empty()) return false;
  if (text.front() == ' ' || text.back() == ' ') return true;
  return text.find_first_of(",;\"\r\n") != std::string_view::npos;
}

std::string quote(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace

std::vector<Record> parse(std::string_view text, char separator) { return Reader(text, separator).records(); }

std::optional<char> separatorOf(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  std::size_t commas = 0;
  std::size_t semicolons = 0;
  bool quoted = false;
  bool started = false;
  for (const char c : text) {
    if (!quoted && (c == '\n' || c == '\r')) {
      if (started) break;
      continue;
    }
    started = true;
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    commas += c == kComma ? 1 : 0;
    semicolons += c == kSemicolon ? 1 : 0;
  }
  if (commas + semicolons == 0) return std::nullopt;
  return semicolons > commas ? kSemicolon : kComma;
}

bool isValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    std::size_t extra = 0;
    std::uint32_t cp = 0;
    if (b < 0x80) {
      ++i;
      continue;
    }
    // C0 and C1 could only start overlong forms, so two-byte sequences need no overlong check
    // below. A three-byte example: E2 82 AC builds cp as 0x2, 0x82, then 0x20AC.
    if (b >= 0xC2 && b <= 0xDF) {
      extra = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2;
      cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3;
      cp = b & 0x07;
    } else {
      return false;
    }
    // The sequence needs `extra` bytes after this one; a text cut short inside a character is
    // invalid.
    if (bytes.size() - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto c = static_cast<std::uint8_t>(bytes[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    const bool overlong = (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
    // F4 can lead to values past 0x10FFFF, hence the upper limit here.
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

bool looksLikeFormula(std::string_view text) {
  // Tab and carriage return lead a formula in some spreadsheets too.
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

std::string plainField(std::string_view text) { return needsQuotes(text) ? quote(text) : std::string(text); }

std::string textField(std::string_view text) {
  if (!looksLikeFormula(text)) return plainField(text);
  // The apostrophe goes in before quoting, so it ends up inside the quotes: =A1,B1 becomes
  // "'=A1,B1".
  std::string cell(1, '\'');
  cell.append(text);
  return plainField(cell);
}

std::string fromTextField(std::string_view cell) {
  // The apostrophe goes only when a formula character follows it, so 'tis keeps its own.
  if (cell.size() >= 2 && cell.front() == '\'' && looksLikeFormula(cell.substr(1))) cell.remove_prefix(1);
  return std::string(cell);
}

std::string line(const std::vector<std::string>& fields, char separator) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += separator;
    out += fields[i];
  }
  out += "\r\n";
  return out;
}

}  // namespace mesarion::data::csv
