// What the tables ask of the school server, apart from HTTP: a batch of records
// to keep, the roster with what each child did at the other tables, and a
// table's own records. Each call takes the table its key names and answers
// with an HTTP status and a JSON body; a refused request stores nothing.
// A connection per thread.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "school/Postgres.h"

namespace mesarion::school::sync {

// The limits a request must keep to.
inline constexpr std::size_t kMaxBodyBytes = 1024 * 1024;
inline constexpr std::size_t kMaxRecordsPerBatch = 2000;
inline constexpr std::size_t kMaxTextBytes = 200;
inline constexpr std::size_t kMaxNameBytes = 100;

// The header a table's key travels in.
inline constexpr const char* kKeyHeader = "X-Mesarion-Clave";

struct Table {
  std::int64_t id = 0;
  std::string name;
};

struct Reply {
  int status = 200;
  nlohmann::json body;
};

// The table whose key this is, while it is not revoked.
std::optional<Table> tableForKey(pg::Connection& db, std::string_view key);

// Keeps every record of the batch not kept before, all of them or none.
Reply postBatch(pg::Connection& db, const Table& table, std::string_view body);

// The classes and their children, each with what they did at the other tables:
// the best of each level, the coins earned and spent, badges, avatars and the
// avatar chosen last.
Reply roster(pg::Connection& db, const Table& table);

// How many records the server holds from the named table and its highest
// sequence number, of one child when `child` names one; only a table's own.
Reply ownRecords(pg::Connection& db, const Table& table, std::string_view name, std::string_view child = {});

// A refusal with its reason, in the shape every reply has.
Reply refuse(int status, std::string reason);

}  // namespace mesarion::school::sync
