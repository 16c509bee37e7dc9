// The time stamps of the answer record: UTC, ISO 8601, to the second
// ("2026-03-01T09:30:00Z"), which spreadsheets read and which sort as text.
// Any thread.
#pragma once

#include <chrono>
#include <string>

namespace mesarion::data {

std::string utcTimestamp(std::chrono::system_clock::time_point when);

}  // namespace mesarion::data
