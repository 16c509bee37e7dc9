// Whether the player's progress can be saved. A store that cannot be written at
// start-up, or a write that fails during play, turns the notice on: the game
// keeps playing, and the screen says in Spanish that nothing is being saved.
// Only the first failed write (and read) of each file is logged as an error,
// with the file and the statement; the rest would repeat it every answer.
// Main thread only.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace mesarion::engine {

class StorageStatus {
 public:
  static constexpr std::string_view kCannotSave = "No se puede guardar el progreso: ";

  // At start-up: `file` cannot be written (`reason`, for the log).
  void cannotWrite(const std::filesystem::path& file, std::string_view reason);
  // During play: a write to `file` failed; `detail` names the statement and SQLite's answer.
  void writeFailed(const std::filesystem::path& file, std::string_view detail);
  // During play: `file` could not be read (held by another program past the wait).
  void readFailed(const std::filesystem::path& file, std::string_view detail);

  // Empty while every store works; otherwise one or two short lines for the screen.
  const std::string& notice() const { return notice_; }
  bool saving() const { return !cannotSave_; }
  // Failed writes and reads since start-up, logged or not.
  int failures() const { return failures_; }

 private:
  // Logs the first failed write (or read) of each file.
  void report(const std::filesystem::path& file, std::string_view what, std::string_view detail, bool write);

  std::string notice_;
  bool cannotSave_ = false;
  bool cannotRead_ = false;
  int failures_ = 0;
  // What was logged already: writes or reads, and the file.
  std::set<std::string> logged_;
};

}  // namespace mesarion::engine
