// The process's time zone set for one test and put back after it. POSIX zone
// strings ("CET-1CEST,M3.5.0,M10.5.0/3") need no zone files on the machine.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace mesarion::testing {

class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ"); old != nullptr) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TimeZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;

 private:
  std::optional<std::string> old_;
};

// Spain's mainland: UTC+1 in winter, UTC+2 from the last Sunday of March to the last of October.
inline constexpr const char* kMadrid = "CET-1CEST,M3.5.0,M10.5.0/3";

}  // namespace mesarion::testing
