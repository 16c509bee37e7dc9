// TuioTime arithmetic and the session clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "tuio/TuioTime.h"

namespace mesarion::tuio {

// GoogleTest finds PrintTo through argument-dependent lookup, so it has to stay in the namespace
// of TuioTime. Inside the unnamed namespace below it would not be found, and failures would lose
// this readable form.
void PrintTo(const TuioTime& time, std::ostream* out) {
  *out << "(" << time.getSeconds() << " s, " << time.getMicroseconds() << " us)";
}

namespace {

TEST(TuioTimeConstruction, MillisecondsSplitWithTheSignOfTheDividend) {
  EXPECT_EQ(TuioTime(1500), TuioTime(1, 500000));
  // Both parts carry the sign here: -1500 ms splits into -1 s and a remainder of -500 ms, which is
  // -500000 us. The arithmetic cases below expect a positive microsecond part instead.
  EXPECT_EQ(TuioTime(-1500), TuioTime(-1, -500000));
  EXPECT_EQ(TuioTime(), TuioTime(0, 0));
}

enum class Op { PlusTime, MinusTime, PlusMicros, MinusMicros };

// One row of the table. The operation decides which right-hand operand is read, rightTime or
// rightMicros; the row leaves the other empty or zero. The name becomes part of the test's name,
// so it must be unique and made of letters, digits or underscores.
struct ArithmeticCase {
  std::string name;
  TuioTime left;
  Op op;
  TuioTime rightTime;
  std::int64_t rightMicros;
  TuioTime expected;
};

class TuioTimeArithmetic : public ::testing::TestWithParam<ArithmeticCase> {};

TEST_P(TuioTimeArithmetic, GivesTheNormalisedResult) {
  const ArithmeticCase& c = GetParam();
  TuioTime result;
  switch (c.op) {
    case Op::PlusTime: result = c.left + c.rightTime; break;
    case Op::MinusTime: result = c.left - c.rightTime; break;
    case Op::PlusMicros: result = c.left + c.rightMicros; break;
    case Op::MinusMicros: result = c.left - c.rightMicros; break;
  }
  EXPECT_EQ(result, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TuioTimeArithmetic,
    ::testing::Values(
        ArithmeticCase{"TimeMinusTimeBorrows", {2, 100000}, Op::MinusTime, {1, 900000}, 0, {0, 200000}},
        ArithmeticCase{"TimePlusTimeCarries", {1, 900000}, Op::PlusTime, {0, 200000}, 0, {2, 100000}},
        ArithmeticCase{"TimePlusMicrosCarries", {1, 900000}, Op::PlusMicros, {}, 200000, {2, 100000}},
        ArithmeticCase{"TimePlusManySeconds", {1, 900000}, Op::PlusMicros, {}, 3200000, {5, 100000}},
        ArithmeticCase{"TimeMinusMicrosBorrows", {1, 100000}, Op::MinusMicros, {}, 200000, {0, 900000}},
        ArithmeticCase{"TimeMinusMicrosBelowZero", {1, 0}, Op::MinusMicros, {}, 2500000, {-2, 500000}},
        ArithmeticCase{"NegativeTimeKeepsPositiveMicros", {0, 500000}, Op::MinusTime, {1, 0}, 0, {-1, 500000}},
        // Only a negative microsecond part is corrected by a difference.
        ArithmeticCase{"DifferenceDoesNotFoldLargeMicros", {0, 1500000}, Op::MinusTime, {0, 0}, 0, {0, 1500000}}),
    [](const ::testing::TestParamInfo<ArithmeticCase>& param) { return param.param.name; });

TEST(TuioTimeMilliseconds, MicrosecondsAreTruncatedNotRounded) {
  EXPECT_EQ(TuioTime(2, 999999).getTotalMilliseconds(), 2999);
  // The seconds are negative and the microseconds positive: -1000 ms + 500 ms = -500 ms.
  EXPECT_EQ(TuioTime(-1, 500000).getTotalMilliseconds(), -500);
}

TEST(TuioTimeEquality, ComparesFieldsWithoutNormalising) {
  // Both values last one second, yet their fields differ, so Equals tells them apart.
  EXPECT_FALSE(TuioTime(1, 0).Equals(TuioTime(0, 1000000)));
  EXPECT_TRUE(TuioTime(1, 5).Equals(TuioTime(1, 5)));
  TuioTime time(3, 4);
  time.reset();
  EXPECT_EQ(time, TuioTime());
}

TEST(TuioTimeSession, RestartsAtInitSession) {
  TuioTime::initSession();
  const TuioTime start = TuioTime::getStartTime();
  const TuioTime session = TuioTime::getSessionTime();
  const TuioTime system = TuioTime::getSystemTime();
  EXPECT_GE(session.getTotalMilliseconds(), 0);
  // Elapsed since the call: a test machine gets there well within a minute.
  EXPECT_LT(session.getTotalMilliseconds(), 60000);
  // The system time was read after the session time, so the span from the start must be at least
  // as long. Swapping those two reads could make this fail.
  EXPECT_GE((system - start).getTotalMilliseconds(), session.getTotalMilliseconds());
  EXPECT_GE(session.getMicroseconds(), 0);
  EXPECT_LT(session.getMicroseconds(), 1000000);
}

TEST(TuioTimeSystem, CountsFromTheYearOne) {
  // 1 January 2020 is 63,713,433,600 seconds after 1 January of the year 1; the local
  // zone moves it by at most a day.
  const std::int64_t seconds = TuioTime::getSystemTime().getSeconds();
  EXPECT_GT(seconds, INT64_C(63713433600) - 86400);
  // The upper bound allows a hundred years of 366 days after 2020. The LL suffix matters, because
  // the product, 3,162,240,000, does not fit a 32-bit int.
  EXPECT_LT(seconds, INT64_C(63713433600) + 100LL * 366 * 86400);
}

}  // namespace
}  // namespace mesarion::tuio
