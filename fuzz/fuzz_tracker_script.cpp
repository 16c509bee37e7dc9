// Arbitrary bytes as a tracker script. Besides a bad read or undefined behaviour,
// a finding is a result the player would trip over: events out of time order,
// a time, marker, position or angle out of range, or an event or error whose line
// number is not a line of the text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "TrackerScript.h"

namespace {

using mesarion::tools::TrackerEvent;

// The parser's own limits, as its help text states them.
constexpr double kLongestScriptSeconds = 24.0 * 3600.0;
constexpr std::int32_t kMaxMarker = 1 << 20;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

int lineCount(std::string_view text) {
  int lines = 1;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  return lines;
}

bool hasMarker(TrackerEvent::Kind kind) { return kind != TrackerEvent::Kind::End; }
bool hasPosition(TrackerEvent::Kind kind) {
  return kind == TrackerEvent::Kind::Place || kind == TrackerEvent::Kind::Move;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto script = mesarion::tools::parseTrackerScript(text);
  const int lines = lineCount(text);

  // One event or one error a line, never both.
  std::vector<bool> used(static_cast<std::size_t>(lines) + 1, false);
  auto claim = [&](int line) {
    check(line >= 1 && line <= lines);
    check(!used[static_cast<std::size_t>(line)]);
    used[static_cast<std::size_t>(line)] = true;
  };

  const TrackerEvent* previous = nullptr;
  for (const auto& e : script.events) {
    check(std::isfinite(e.at) && e.at >= 0 && e.at <= kLongestScriptSeconds);
    claim(e.line);
    if (hasMarker(e.kind)) check(e.marker >= 0 && e.marker <= kMaxMarker);
    if (hasPosition(e.kind)) check(e.x >= 0 && e.x <= 1 && e.y >= 0 && e.y <= 1);
    check(std::isfinite(e.degrees));
    // Sorted by time; events at one time keep the order of their lines.
    if (previous != nullptr) {
      check(previous->at <= e.at);
      if (previous->at == e.at) check(previous->line < e.line);
    }
    previous = &e;
  }
  int previousErrorLine = 0;
  for (const auto& error : script.errors) {
    claim(error.line);
    check(error.line > previousErrorLine);  // in file order
    check(!error.message.empty());
    previousErrorLine = error.line;
  }
  const double duration = script.duration();
  check(std::isfinite(duration) && duration >= 0 && duration <= kLongestScriptSeconds);
  return 0;
}
