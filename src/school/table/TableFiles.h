// What a table's sync and its class content both do with the files of the data
// folder: read one whole, write one so that no reader finds it half written, and
// the two small SQLite steps they share.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "store/Sqlite.h"

namespace mesarion::school {

std::optional<std::string> readWholeFile(const std::filesystem::path& file);
// Written beside and renamed; throws std::runtime_error or filesystem_error.
void writeAtomically(const std::filesystem::path& file, const std::string& text);

bool hasTable(engine::sqlite::Connection& db, std::string_view name);
// Ends the open transaction, keeping quiet about a failure to: the failure that led
// here is the one reported.
void rollBack(engine::sqlite::Connection& db);

}  // namespace mesarion::school
