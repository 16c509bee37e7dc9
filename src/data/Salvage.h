// Salvaging a database whose cells the game cannot read all of (a star count
// written as text, a price as a fraction): every row that still reads is copied
// into a fresh copy of the packaged file, a bad cell taking its column's
// default. A row whose key cannot be read is left behind, and so is a question
// bank that does not read whole (the packaged one stays in its place). Main
// thread only.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "store/Sqlite.h"

namespace mesarion::data {

// What could not be kept, in words for the adult ("2 valores de Niveles.Estrellas
// (quedan en 0)"); empty when everything was.
struct SalvageReport {
  std::vector<std::string> lost;
};

// Whether `damaged` holds the game's progress at all (its table of levels).
bool holdsProgress(engine::sqlite::Connection& db, const std::filesystem::path& damaged);

// Copies what reads of `damaged` into `fresh` (a new copy of the packaged file,
// in the game's layout), in one transaction; the levels are then matched to the
// questions kept. Throws engine::sqlite::Error, changing nothing.
SalvageReport salvageInto(engine::sqlite::Connection& fresh, const std::filesystem::path& damaged);

}  // namespace mesarion::data
