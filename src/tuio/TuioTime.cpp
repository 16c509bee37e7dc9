#include "tuio/TuioTime.h"

#include <chrono>
#include <ctime>

namespace mesarion::tuio {

namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kTicksPerSecond = 10'000'000;
// 100-nanosecond ticks from 0001-01-01 to 1970-01-01.
constexpr std::int64_t kTicksAtUnixEpoch = 621'355'968'000'000'000;

// The local zone's offset from UTC, in seconds, at the given Unix second. The last
// answer is kept per thread, since the offset can only change from one second to
// another and asking the C library each time costs a lock.
long utcOffsetAt(std::time_t unixSeconds) {
  thread_local std::time_t cachedSecond = -1;
  thread_local long cachedOffset = 0;
  if (unixSeconds != cachedSecond) {
    std::tm local{};
    // When the C library cannot convert the second, the offset counts as zero, that is UTC.
    cachedOffset = ::localtime_r(&unixSeconds, &local) != nullptr ? local.tm_gmtoff : 0;
    cachedSecond = unixSeconds;
  }
  return cachedOffset;
}

}  // namespace

std::atomic<std::int64_t> TuioTime::start_seconds{0};
std::atomic<std::int64_t> TuioTime::start_micro_seconds{0};

TuioTime::TuioTime(std::int64_t msec) : seconds(msec / 1000), micro_seconds((msec % 1000) * 1000) {}

TuioTime TuioTime::operator+(std::int64_t us) const {
  // From 1 s 900,000 us, adding 1,200,000 us gives 2 s and 1,100,000 us here; the carry below
  // makes it 3 s 100,000 us.
  std::int64_t sec = seconds + us / kMicrosPerSecond;
  const std::int64_t u = micro_seconds + us % kMicrosPerSecond;
  sec += u / kMicrosPerSecond;
  return {sec, u % kMicrosPerSecond};
}

TuioTime TuioTime::operator+(const TuioTime& ttime) const {
  const std::int64_t u = micro_seconds + ttime.micro_seconds;
  return {seconds + ttime.seconds + u / kMicrosPerSecond, u % kMicrosPerSecond};
}

TuioTime TuioTime::operator-(std::int64_t us) const {
  std::int64_t sec = seconds - us / kMicrosPerSecond;
  // Only the remainder below one second is taken off, so one borrow is enough for a normalised
  // time: 5 s 100,000 us less 1,300,000 us gives 4 s and -200,000 us, then 3 s 800,000 us.
  std::int64_t usec = micro_seconds - us % kMicrosPerSecond;
  if (usec < 0) {
    usec += kMicrosPerSecond;
    sec -= 1;
  }
  return {sec, usec};
}

TuioTime TuioTime::operator-(const TuioTime& ttime) const {
  std::int64_t sec = seconds - ttime.seconds;
  std::int64_t usec = micro_seconds - ttime.micro_seconds;
  if (usec < 0) {
    usec += kMicrosPerSecond;
    sec -= 1;
  }
  return {sec, usec};
}

void TuioTime::initSession() {
  const TuioTime now = getSystemTime();
  start_seconds.store(now.seconds, std::memory_order_relaxed);
  start_micro_seconds.store(now.micro_seconds, std::memory_order_relaxed);
}

TuioTime TuioTime::getStartTime() {
  return {start_seconds.load(std::memory_order_relaxed), start_micro_seconds.load(std::memory_order_relaxed)};
}

TuioTime TuioTime::getSessionTime() { return getSystemTime() - getStartTime(); }

TuioTime TuioTime::getSystemTime() {
  using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, kTicksPerSecond>>;
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  const std::int64_t unixTicks = std::chrono::duration_cast<Ticks>(sinceEpoch).count();
  const auto unixSeconds = static_cast<std::time_t>(std::chrono::floor<std::chrono::seconds>(sinceEpoch).count());
  const std::int64_t ticks = kTicksAtUnixEpoch + unixTicks + utcOffsetAt(unixSeconds) * kTicksPerSecond;
  return {ticks / kTicksPerSecond, (ticks / 10) % kMicrosPerSecond};
}

}  // namespace mesarion::tuio
