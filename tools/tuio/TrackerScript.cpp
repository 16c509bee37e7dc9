/*
 * Turns the text of a tracker script into a list of events in time order. parseTrackerScript cuts
 * the text into lines, drops comments, splits each line into words and hands them to parseLine,
 * which fills one event or returns a message. A bad line is recorded with its number and parsing
 * goes on, so one pass reports all the bad lines, each with its first mistake. The events are
 * sorted at the end, and duration() depends on that order.
 */
#include "TrackerScript.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

namespace mesarion::tools {

const char* const kScriptLanguageHelp =
    "Script language, one event a line:\n"
    "  at SECONDS place MARKER X Y [DEGREES]   put a marker down (X, Y from 0 to 1, y grows downwards)\n"
    "  at SECONDS move MARKER X Y              move it (placing it when it is not down)\n"
    "  at SECONDS turn MARKER DEGREES          turn it to an angle\n"
    "  at SECONDS lift MARKER                  take it away\n"
    "  at SECONDS end                          stop playing\n"
    "  # starts a comment; blank lines are skipped\n"
    "Example:\n"
    "  at 1.0 place 4 0.5 0.5\n"
    "  at 3.0 move 4 0.6 0.5\n"
    "  at 6.0 lift 4\n";

namespace {

constexpr double kLongestScriptSeconds = 24.0 * 3600.0;
// The highest marker id accepted, 1048576; the check in parseLine includes it.
constexpr std::int32_t kMaxMarker = 1 << 20;

// Splits on spaces and tabs. The carriage return counts as a space too, so files with Windows line
// ends parse alike. The words are views into the caller's text, which must outlive them.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    // Spaces at the end of a line leave an empty stretch here, which is not a word.
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

template <class T>
bool number(std::string_view word, T& out) {
  const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
  // The whole word must be used up: "4x" is no number, and "4.5" is no marker id, because reading
  // an integer stops at the point.
  if (ec != std::errc() || ptr != word.data() + word.size()) return false;
  // from_chars also reads "inf" and "nan". They are refused here because NaN would slip through
  // range checks such as e.x < 0 || e.x > 1, where both comparisons are false.
  if constexpr (std::is_floating_point_v<T>) return std::isfinite(out);
  return true;
}

// One line to an event; returns an error message, empty when it parsed.
std::string parseLine(const std::vector<std::string_view>& w, TrackerEvent& e) {
  if (w.size() < 3 || w[0] != "at") return "expected 'at SECONDS COMMAND ...'";
  if (!number(w[1], e.at) || e.at < 0 || e.at > kLongestScriptSeconds) return "bad time '" + std::string(w[1]) + "'";
  const std::string_view command = w[2];
  // The limits count all the words of the line, with "at", the time and the command among them.
  // Each branch must call this before the readers below, which index w[3] to w[5] without checking
  // the length.
  auto expect = [&](std::size_t lo, std::size_t hi) { return w.size() >= lo && w.size() <= hi; };
  auto readMarker = [&]() -> std::string {
    if (!number(w[3], e.marker) || e.marker < 0 || e.marker > kMaxMarker) {
      return "bad marker id '" + std::string(w[3]) + "'";
    }
    return {};
  };
  auto readPosition = [&]() -> std::string {
    if (!number(w[4], e.x) || !number(w[5], e.y) || e.x < 0 || e.x > 1 || e.y < 0 || e.y > 1) {
      return "positions go from 0 to 1";
    }
    return {};
  };
  if (command == "place" || command == "move") {
    e.kind = command == "place" ? TrackerEvent::Kind::Place : TrackerEvent::Kind::Move;
    // "at 1.0 place 4 0.5 0.5" has 6 words; a seventh, the angle, is allowed for `place` but not
    // for `move`.
    if (!expect(6, command == "place" ? 7 : 6)) return std::string(command) + " needs MARKER X Y";
    if (auto err = readMarker(); !err.empty()) return err;
    if (auto err = readPosition(); !err.empty()) return err;
    // Only `place` can get here with 7 words. Without the angle, degrees stays at 0.
    if (w.size() == 7 && !number(w[6], e.degrees)) return "bad angle '" + std::string(w[6]) + "'";
    return {};
  }
  if (command == "turn") {
    e.kind = TrackerEvent::Kind::Turn;
    if (!expect(5, 5)) return "turn needs MARKER DEGREES";
    if (auto err = readMarker(); !err.empty()) return err;
    if (!number(w[4], e.degrees)) return "bad angle '" + std::string(w[4]) + "'";
    return {};
  }
  if (command == "lift") {
    e.kind = TrackerEvent::Kind::Lift;
    if (!expect(4, 4)) return "lift needs MARKER";
    return readMarker();
  }
  if (command == "end") {
    e.kind = TrackerEvent::Kind::End;
    return expect(3, 3) ? std::string() : "end takes nothing more";
  }
  return "unknown command '" + std::string(command) + "'";
}

}  // namespace

// Needs the events in time order. With events at 1, 4 (end) and 6 seconds the result is 4; without
// the end event it is 6, and an empty script gives 0.
double ParsedScript::duration() const {
  double last = 0;
  for (const auto& e : events) {
    if (e.kind == TrackerEvent::Kind::End) return e.at;
    last = std::max(last, e.at);
  }
  return last;
}

ParsedScript parseTrackerScript(std::string_view text) {
  ParsedScript script;
  int lineNumber = 0;
  std::size_t pos = 0;
  // The position one past the size marks the end. A position equal to the size is still a valid,
  // empty last line, as after a final newline, and is skipped for having no words.
  while (pos <= text.size()) {
    const std::size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    ++lineNumber;
    // The comment goes before the line is split, so its words do not count towards a command's
    // limits.
    if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const auto w = words(line);
    if (w.empty()) continue;
    TrackerEvent e;
    e.line = lineNumber;
    if (std::string err = parseLine(w, e); !err.empty()) {
      script.errors.push_back({lineNumber, std::move(err)});
      continue;
    }
    script.events.push_back(e);
  }
  // The sort must be stable: a `place` and a `turn` of one marker at the same second have to be
  // applied in the order written.
  std::stable_sort(script.events.begin(), script.events.end(),
                   [](const TrackerEvent& a, const TrackerEvent& b) { return a.at < b.at; });
  return script;
}

}  // namespace mesarion::tools
