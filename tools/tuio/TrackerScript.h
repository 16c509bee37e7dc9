// The scripted tracker's little language, one event a line:
//
//   at SECONDS place MARKER X Y [DEGREES]   put a marker down (X, Y from 0 to 1, y downwards)
//   at SECONDS move MARKER X Y              move it (placing it if it is not down)
//   at SECONDS turn MARKER DEGREES          turn it to an angle
//   at SECONDS lift MARKER                  take it away
//   at SECONDS end                          stop playing
//   # a comment; blank lines are skipped
//
// Parsing is pure, so it can be tested and fuzzed without sockets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mesarion::tools {

struct TrackerEvent {
  enum class Kind { Place, Move, Turn, Lift, End };
  double at = 0;
  Kind kind = Kind::Place;
  std::int32_t marker = 0;
  float x = 0;
  float y = 0;
  float degrees = 0;
  int line = 0;
};

struct ScriptError {
  int line = 0;
  std::string message;
};

// Events sorted by time (events at one time keep their order), or the first error.
struct ParsedScript {
  std::vector<TrackerEvent> events;
  std::vector<ScriptError> errors;
  bool ok() const { return errors.empty(); }
  // When the script has nothing more to do: its end event, else its last event.
  double duration() const;
};

ParsedScript parseTrackerScript(std::string_view text);

// The help text that `--help` shows.
extern const char* const kScriptLanguageHelp;

}  // namespace mesarion::tools
