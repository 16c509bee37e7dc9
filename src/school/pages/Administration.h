// What the school's administrator sees of the whole school: its teachers, its
// tables (in use or revoked, and when each last synced) and its classes.
#pragma once

#include "school/Postgres.h"
#include "school/pages/Reports.h"

namespace mesarion::school::pages {

Table teachersTable(pg::Connection& db);
Table tablesTable(pg::Connection& db);
Table classesTable(pg::Connection& db);

}  // namespace mesarion::school::pages
