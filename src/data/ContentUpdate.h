// Bringing a player's database up to date with a newer question bank: the
// packaged one after an update of the game, or a teacher's own held by the
// data folder's main database. The tables a newer layout added are created
// from the source's own definitions; progress (stars, records, badges earned,
// avatars bought, the answer record) is kept. Main thread only.
#pragma once

#include <filesystem>

#include "store/Sqlite.h"

namespace mesarion::data {

// The content stamp of a database: 0, 0 when it has none (an older layout).
struct ContentVersion {
  std::int64_t version = 0;
  bool propia = false;
};

ContentVersion contentVersionOf(engine::sqlite::Connection& db);

// Whether a database stamped `target` should take the content of `source`: a
// teacher's bank replaces any other one that differs; a packaged bank only
// replaces an older packaged one.
bool shouldTakeContent(const ContentVersion& source, const ContentVersion& target);

// Brings `db` up to date from the database file `source`, in one transaction.
// Returns true when the question bank was replaced; false, doing nothing, when
// `source` is not a file. The tables an older file lacks are made first, and its
// layout is brought up to date (also when the content is), before the content
// is copied, each in a transaction of its own. Throws engine::sqlite::Error (NewerLayout for a file
// of a newer game); the question bank is then left as it was.
bool updateContentFrom(engine::sqlite::Connection& db, const std::filesystem::path& source);

// The question bank a profile's database follows: the main database's when a
// teacher has imported questions there, else the packaged one.
std::filesystem::path contentSourceFor(const std::filesystem::path& packaged,
                                       const std::filesystem::path& mainDatabase);

}  // namespace mesarion::data
