#include "school/Postgres.h"

#include <charconv>

namespace mesarion::school::pg {

namespace {

std::string messageOf(const PGconn* c) {
  std::string text = PQerrorMessage(c);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

std::string field(const PGresult* r, int code) {
  const char* v = PQresultErrorField(r, code);
  return v == nullptr ? std::string() : std::string(v);
}

}  // namespace

bool Result::isNull(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }

std::string Result::text(int row, int column) const {
  if (row < 0 || row >= rows() || column < 0 || column >= columns()) {
    throw Error("pg::Result::text", "no such cell");
  }
  return std::string(PQgetvalue(result_.get(), row, column),
                     static_cast<std::size_t>(PQgetlength(result_.get(), row, column)));
}

long long Result::integer(int row, int column) const {
  const std::string t = text(row, column);
  long long value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (ec != std::errc() || end != t.data() + t.size()) throw Error("pg::Result::integer", "not a number: " + t);
  return value;
}

long long Result::affected() const {
  const std::string t = PQcmdTuples(result_.get());
  if (t.empty()) return 0;
  long long value = 0;
  std::from_chars(t.data(), t.data() + t.size(), value);
  return value;
}

Connection::Connection(const std::string& uri) : conn_(PQconnectdb(uri.c_str()), PQfinish) {
  if (!conn_) throw Error("PQconnectdb", "out of memory");
  if (PQstatus(conn_.get()) != CONNECTION_OK) throw Error("PQconnectdb", messageOf(conn_.get()));
  // Notices (such as "relation already exists, skipping") are not for the teacher's terminal.
  PQsetNoticeProcessor(
      conn_.get(), [](void*, const char*) {}, nullptr);
}

Result Connection::exec(std::string_view sql, const std::vector<Param>& params) {
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const Param& p : params) values.push_back(p ? p->c_str() : nullptr);
  const std::string text(sql);
  Result r(PQexecParams(conn_.get(), text.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                        nullptr, 0));
  if (r.raw() == nullptr) throw Error("PQexecParams", messageOf(conn_.get()));
  const ExecStatusType status = PQresultStatus(r.raw());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    std::string message = field(r.raw(), PG_DIAG_MESSAGE_PRIMARY);
    if (message.empty()) message = messageOf(conn_.get());
    throw Error("PQexecParams", message, field(r.raw(), PG_DIAG_SQLSTATE));
  }
  return r;
}

void Connection::script(const std::string& sql) {
  Result r(PQexec(conn_.get(), sql.c_str()));
  if (r.raw() == nullptr) throw Error("PQexec", messageOf(conn_.get()));
  if (PQresultStatus(r.raw()) != PGRES_COMMAND_OK && PQresultStatus(r.raw()) != PGRES_TUPLES_OK) {
    throw Error("PQexec", field(r.raw(), PG_DIAG_MESSAGE_PRIMARY), field(r.raw(), PG_DIAG_SQLSTATE));
  }
}

Transaction::Transaction(Connection& c) : conn_(c) { conn_.exec("BEGIN"); }

Transaction::~Transaction() {
  if (!open_) return;
  try {
    conn_.exec("ROLLBACK");
  } catch (const Error&) {
    // A connection that broke has rolled back on the server's side already.
  }
}

void Transaction::commit() {
  conn_.exec("COMMIT");
  open_ = false;
}

}  // namespace mesarion::school::pg
