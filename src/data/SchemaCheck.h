// Whether a database file holds the tables the game's statements name, with the
// columns they name and those its row readers take by position. A file that
// fails is not one the game can play on. The columns that row readers take
// must be declared of the type they read and hold only values of it.
// Any thread, one connection at a time.
#pragma once

#include <string>

#include "store/Sqlite.h"

namespace mesarion::data {

// The first thing missing or out of place ("the table Niveles is missing",
// "column 4 of Niveles is Record, not Estado"); empty when the layout fits.
// Throws engine::sqlite::Error when the file cannot be read.
std::string findSchemaProblem(engine::sqlite::Connection& db);

}  // namespace mesarion::data
