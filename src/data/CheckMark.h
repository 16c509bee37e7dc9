// Whether the game database must be read through before it is played on. Reading
// every page of a file of years of answers takes a noticeable part of a second, so
// a mark on the file itself (an extended attribute: it stays with this file, never
// with a copy or a file put in its place) says how the game last left it:
//   clean: closed by the game after a passing check, at this size and modification
//          time; nothing needs reading while both are unchanged. A file written
//          less than kRacyWrite before its close is an exception: a file system
//          keeps times to a tick (a second on some), so another write within the
//          same tick would leave the same time;
//   in use: a game has it open. Found at an open, the game that had it stopped without
//          closing it (killed, a crash, a power cut): the whole file is checked.
// No mark, a mark that cannot be read, a file changed since its clean close, or a
// check older than kRecheckAfter: the quick check, as a file never seen before gets.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>

namespace mesarion::data {

enum class FileCheck {
  None,   // closed clean and unchanged since
  Quick,  // SQLite's quick_check: every page read, indexes not compared with their tables
  Full,   // SQLite's integrity_check
};

// A clean file is read through again after this long all the same, so a disk that
// quietly spoils pages is found within a week of play.
inline constexpr std::chrono::hours kRecheckAfter{24 * 7};
inline constexpr std::chrono::seconds kRacyWrite{2};

struct CheckNeeded {
  FileCheck check = FileCheck::Quick;
  // When the file was last read through, for a clean file (seconds since the epoch).
  std::int64_t checkedAt = 0;
};

// The attribute's name.
inline constexpr const char* kCheckMarkAttribute = "user.mesarion.check";

CheckNeeded checkNeeded(const std::filesystem::path& file, std::chrono::system_clock::time_point now);
// The file as it is now, closed, last read through at `checkedAt`. Quietly nothing
// where the file system keeps no attributes: the file is then checked at every open.
void markClean(const std::filesystem::path& file, std::int64_t checkedAt,
               std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
void markInUse(const std::filesystem::path& file);

std::int64_t secondsSinceEpoch(std::chrono::system_clock::time_point t);

}  // namespace mesarion::data
