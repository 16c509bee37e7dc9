// A TUIO time stamp: whole seconds and microseconds, with arithmetic, and the
// process-wide session clock. A value type; any thread may use it. The session start
// is written by the TUIO client while it holds its packet lock.
#pragma once

#include <atomic>
#include <cstdint>

namespace mesarion::tuio {

class TuioTime {
 public:
  TuioTime() = default;
  explicit TuioTime(std::int64_t msec);
  TuioTime(std::int64_t sec, std::int64_t usec) : seconds(sec), micro_seconds(usec) {}

  // Sums bring the microseconds back into 0..999,999; differences only correct a
  // negative microsecond part.
  TuioTime operator+(std::int64_t us) const;
  TuioTime operator+(const TuioTime& ttime) const;
  TuioTime operator-(std::int64_t us) const;
  TuioTime operator-(const TuioTime& ttime) const;

  // Field by field, with no normalisation first.
  bool Equals(const TuioTime& ttime) const noexcept {
    return seconds == ttime.seconds && micro_seconds == ttime.micro_seconds;
  }
  friend bool operator==(const TuioTime& a, const TuioTime& b) noexcept { return a.Equals(b); }

  void reset() noexcept {
    seconds = 0;
    micro_seconds = 0;
  }
  std::int64_t getSeconds() const noexcept { return seconds; }
  std::int64_t getMicroseconds() const noexcept { return micro_seconds; }
  std::int64_t getTotalMilliseconds() const noexcept { return seconds * 1000 + micro_seconds / 1000; }

  static void initSession();
  static TuioTime getStartTime();
  static TuioTime getSessionTime();
  // The local wall clock, counted from midnight at the start of 1 January of the
  // year 1 (proleptic Gregorian), in 100-nanosecond ticks cut to microseconds.
  static TuioTime getSystemTime();

 private:
  std::int64_t seconds = 0;
  std::int64_t micro_seconds = 0;

  // Atomic so that a reader on another thread never sees a torn value; the client's
  // packet lock keeps the pair consistent for the frames it stamps.
  static std::atomic<std::int64_t> start_seconds;
  static std::atomic<std::int64_t> start_micro_seconds;
};

}  // namespace mesarion::tuio
