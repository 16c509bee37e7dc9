/*
 * Passes script text to parseTrackerScript and checks the events and errors that come back. One
 * test parses a valid script and looks at order, values and duration. The parameterised test puts
 * one bad line after a good one and expects a single error while the good event survives.
 */
#include <gtest/gtest.h>

#include "TrackerScript.h"

namespace mesarion::tools {
namespace {

using Kind = TrackerEvent::Kind;

// The text mixes in a comment line, a blank line, a trailing comment and a CR LF ending, none of
// which may disturb the parse. The move at 3.0 comes first in the file but must end up third.
TEST(TrackerScript, ReadsEveryCommandAndSortsByTime) {
  const auto s = parseTrackerScript(
      "# a figure visits the circle\n"
      "at 3.0 move 4 0.6 0.5\n"
      "\n"
      "at 1.0 place 4 0.5 0.5   # down\n"
      "at 1.0 place 7 0.1 0.9 45\n"
      "at 4 turn 4 -90\n"
      "at 6.0 lift 4\r\n"
      "at 7 end\n");
  // The message is evaluated only on failure, so front() is not called on an empty list.
  ASSERT_TRUE(s.ok()) << s.errors.front().message;
  ASSERT_EQ(s.events.size(), 6U);
  EXPECT_EQ(s.events[0].kind, Kind::Place);
  EXPECT_EQ(s.events[0].marker, 4);
  EXPECT_EQ(s.events[0].line, 4);
  EXPECT_EQ(s.events[1].marker, 7);  // same time: file order
  EXPECT_FLOAT_EQ(s.events[1].degrees, 45);
  EXPECT_EQ(s.events[2].kind, Kind::Move);
  EXPECT_FLOAT_EQ(s.events[2].x, 0.6F);
  EXPECT_FLOAT_EQ(s.events[3].degrees, -90);
  EXPECT_EQ(s.events[4].kind, Kind::Lift);
  EXPECT_EQ(s.events[5].kind, Kind::End);
  EXPECT_DOUBLE_EQ(s.duration(), 7.0);
}

struct BadLine {
  const char* name;
  const char* line;
  const char* message;
};

// Must stay in the namespace of BadLine, where the test library finds it by argument lookup.
void PrintTo(const BadLine& c, std::ostream* os) { *os << c.name; }

class TrackerScriptErrors : public ::testing::TestWithParam<BadLine> {};

TEST_P(TrackerScriptErrors, NameTheLineAndWhatIsWrong) {
  const auto s = parseTrackerScript(std::string("at 0 place 1 0.5 0.5\n") + GetParam().line + "\n");
  ASSERT_EQ(s.errors.size(), 1U);
  EXPECT_EQ(s.errors[0].line, 2);
  EXPECT_NE(s.errors[0].message.find(GetParam().message), std::string::npos) << s.errors[0].message;
  EXPECT_EQ(s.events.size(), 1U);
}

// "nan" has a case of its own because a NaN compares false with everything, so a plain "less than
// zero" test would let it pass.
INSTANTIATE_TEST_SUITE_P(Cases, TrackerScriptErrors,
                         ::testing::Values(BadLine{"NoAt", "place 1 0.5 0.5", "expected 'at"},
                                           BadLine{"BadTime", "at soon lift 1", "bad time"},
                                           BadLine{"NegativeTime", "at -1 lift 1", "bad time"},
                                           BadLine{"NotANumberTime", "at nan lift 1", "bad time"},
                                           BadLine{"UnknownCommand", "at 1 fly 1", "unknown command 'fly'"},
                                           BadLine{"OffTheTable", "at 1 move 1 1.5 0.5", "from 0 to 1"},
                                           BadLine{"MissingY", "at 1 place 1 0.5", "needs MARKER X Y"},
                                           BadLine{"NegativeMarker", "at 1 lift -3", "bad marker id"},
                                           BadLine{"ExtraWords", "at 1 lift 1 2", "lift needs MARKER"},
                                           BadLine{"BadAngle", "at 1 turn 1 left", "bad angle"}),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace mesarion::tools
