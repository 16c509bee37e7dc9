// The layout of a player's database grows by numbered steps, never by replacing
// the player's file: each step runs in a transaction of its own together with the
// new version number (SQLite's user_version in the file's header), so a step is
// either wholly in the file or not at all. A file whose version is above the
// game's was written by a newer game and is left as it is. Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "store/Sqlite.h"

namespace mesarion::data {

struct LayoutStep {
  std::int64_t version;
  // Plain SQL, one or more statements; each must also suit a file that already
  // holds what it makes (IF NOT EXISTS), as a copy of a newer packaged file may.
  std::string_view sql;
};

// The game's steps, oldest first, numbered 1, 2, 3…
std::span<const LayoutStep> layoutSteps();
// The version a file has once every step of this game has run.
std::int64_t currentLayoutVersion();

std::int64_t layoutVersionOf(engine::sqlite::Connection& db);

// The file was written by a newer game: nothing of it may be changed or replaced.
class NewerLayout : public ::mesarion::Error {
 public:
  NewerLayout(std::int64_t found, std::int64_t known);
  std::int64_t found() const { return found_; }

 private:
  std::int64_t found_;
};

// Throws NewerLayout when the file is newer than `steps` know.
void refuseNewerLayout(engine::sqlite::Connection& db, std::span<const LayoutStep> steps = layoutSteps());

// Runs every step above the file's version, in order, each in its own
// transaction. Returns how many ran. Throws NewerLayout (changing nothing) or
// engine::sqlite::Error (the failing step and those after it not run).
int upgradeLayout(engine::sqlite::Connection& db, std::span<const LayoutStep> steps = layoutSteps());

}  // namespace mesarion::data
