// The time stamps of the answer record: UTC, ISO 8601, to the second
// ("2026-03-01T09:30:00Z"), which spreadsheets read and which sort as text.
// The teacher reads them in the classroom's own time. Any thread.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace mesarion::data {

std::string utcTimestamp(std::chrono::system_clock::time_point when);

// A stored UTC stamp in the machine's time zone (TZ, else /etc/localtime), with
// the offset it had then: "2026-03-01T10:30:00+01:00". Text that is no such
// stamp is given back as it is.
std::string localTimestamp(std::string_view utc);

}  // namespace mesarion::data
