/*
 * Formats a clock reading as UTC text through gmtime_r, which fills a local struct, so concurrent
 * calls share nothing.
 */
#include "data/AnswerTime.h"

#include <ctime>

namespace mesarion::data {

std::string utcTimestamp(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[32];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string(text, n);
}

}  // namespace mesarion::data
