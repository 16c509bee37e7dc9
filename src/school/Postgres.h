// A small wrapper of libpq: one connection, statements always sent with their
// parameters apart from the text (PQexecParams), results freed with their object.
// A connection belongs to one thread at a time.
#pragma once

#include <libpq-fe.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Error.h"

namespace mesarion::school::pg {

// A failed call; `state` is PostgreSQL's SQLSTATE ("23505" a duplicate key), empty
// when the connection itself failed.
class Error : public mesarion::Error {
 public:
  Error(std::string call, std::string detail, std::string state = {})
      : mesarion::Error(std::move(call), std::move(detail)), state_(std::move(state)) {}
  const std::string& state() const { return state_; }

 private:
  std::string state_;
};

// A parameter: text, or SQL NULL.
using Param = std::optional<std::string>;

class Result {
 public:
  explicit Result(PGresult* r) : result_(r, PQclear) {}
  int rows() const { return PQntuples(result_.get()); }
  int columns() const { return PQnfields(result_.get()); }
  bool isNull(int row, int column) const;
  std::string text(int row, int column) const;
  long long integer(int row, int column) const;
  bool boolean(int row, int column) const { return text(row, column) == "t"; }
  // The number of rows an INSERT, UPDATE or DELETE touched.
  long long affected() const;
  const PGresult* raw() const { return result_.get(); }

 private:
  std::unique_ptr<PGresult, void (*)(PGresult*)> result_;
};

class Connection {
 public:
  // Throws pg::Error when the server cannot be reached.
  explicit Connection(const std::string& uri);
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Throws pg::Error with the server's message and SQLSTATE.
  Result exec(std::string_view sql, const std::vector<Param>& params = {});
  // Several statements with no parameters, for the schema's own constant text only.
  void script(const std::string& sql);
  // True while the server still answers on this connection.
  bool healthy() const { return PQstatus(conn_.get()) == CONNECTION_OK; }

 private:
  std::unique_ptr<PGconn, void (*)(PGconn*)> conn_;
};

// BEGIN at construction; ROLLBACK at destruction unless commit() was called.
class Transaction {
 public:
  explicit Transaction(Connection& c);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Connection& conn_;
  bool open_ = true;
};

// SQLSTATE classes the callers tell apart.
inline constexpr std::string_view kUniqueViolation = "23505";
inline constexpr std::string_view kForeignKeyViolation = "23503";

}  // namespace mesarion::school::pg
