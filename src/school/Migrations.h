// The school database's schema, built and brought up to date by numbered steps.
// Each step runs in a transaction of its own with the new version number, under
// an advisory lock, so that several servers starting at once on one database
// take the steps one after another and exactly once.
#pragma once

#include <string>

#include "school/Postgres.h"

namespace mesarion::school {

// A database made by a newer server than this one: it is left as it is.
class NewerSchemaError : public mesarion::Error {
 public:
  NewerSchemaError(int found, int known);
  int found() const { return found_; }

 private:
  int found_;
};

// The version this server writes and knows.
int schemaVersion();

// The version the database is at (0 for an empty one). Throws pg::Error.
int databaseVersion(pg::Connection& db);

// Takes every step the database lacks. Throws NewerSchemaError or pg::Error.
void migrate(pg::Connection& db);

}  // namespace mesarion::school
