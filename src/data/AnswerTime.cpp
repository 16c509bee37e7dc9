#include "data/AnswerTime.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace mesarion::data {

namespace {

// "2026-03-01T09:30:00Z": a digit where the shape has 0, the same character elsewhere.
constexpr std::string_view kUtcShape = "0000-00-00T00:00:00Z";
constexpr int kMinutesPerDay = 24 * 60;

// Where a number of the stamp starts and how many digits it has.
struct Digits {
  std::size_t at;
  std::size_t count;
};

bool hasUtcShape(std::string_view text) {
  if (text.size() != kUtcShape.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kUtcShape[i] == '0' ? !digit : text[i] != kUtcShape[i]) return false;
  }
  return true;
}

int number(std::string_view text, Digits d) {
  int value = 0;
  for (const char c : text.substr(d.at, d.count)) value = value * 10 + (c - '0');
  return value;
}

}  // namespace

std::string utcTimestamp(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[32];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string(text, n);
}

std::string localTimestamp(std::string_view utc) {
  if (!hasUtcShape(utc)) return std::string(utc);
  std::tm fields{};
  fields.tm_year = number(utc, {0, 4}) - 1900;
  fields.tm_mon = number(utc, {5, 2}) - 1;
  fields.tm_mday = number(utc, {8, 2});
  fields.tm_hour = number(utc, {11, 2});
  fields.tm_min = number(utc, {14, 2});
  fields.tm_sec = number(utc, {17, 2});
  // timegm would carry a 13th month or a 25th hour into the next year or day: such a
  // stamp is no time, and is shown as it is. A leap second is a second like another.
  const bool inRange = fields.tm_mon >= 0 && fields.tm_mon < 12 && fields.tm_mday >= 1 && fields.tm_mday <= 31 &&
                       fields.tm_hour < 24 && fields.tm_min < 60 && fields.tm_sec <= 60;
  if (!inRange) return std::string(utc);
  const std::time_t t = timegm(&fields);
  std::tm local{};
  if (t == static_cast<std::time_t>(-1) || localtime_r(&t, &local) == nullptr) return std::string(utc);
  char text[32];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  // ISO 8601 writes the offset with a colon, which strftime's %z leaves out.
  const long offset = local.tm_gmtoff;
  // No zone is a day or more away from UTC; the bound keeps the text to its width.
  const int minutes = static_cast<int>(std::labs(offset) / 60 % kMinutesPerDay);
  char zone[8];
  std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
  return std::string(text, n) + zone;
}

}  // namespace mesarion::data
