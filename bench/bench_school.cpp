// The school server under a school's whole year at once: 40 tables, each with 30
// children who gave 200 answers, sent at the same time in the tables' own batches to
// one server on a PostgreSQL of its own; then all of it sent again (every record a
// repeat), and the class lists fetched. Prints the time, the server's CPU and what
// PostgreSQL holds.
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "school/Admin.h"
#include "school/Migrations.h"
#include "school/PostgresFixture.h"
#include "school/Sync.h"

namespace mesarion::testing {
PostgresCluster& cluster() {
  static PostgresCluster c;
  return c;
}
}  // namespace mesarion::testing

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kTables = 40;
constexpr int kChildrenPerTable = 30;
constexpr int kAnswersPerChild = 200;
// What a table sends in one request (SchoolSync's batch).
constexpr int kRecordsPerBatch = 500;

// The server's user and system CPU so far, in seconds.
double cpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string skip;
  for (int i = 0; i < 11; ++i) fields >> skip;
  double user = 0;
  double system = 0;
  fields >> user >> system;
  return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::vector<std::string> batchesOf(const std::string& table, const std::vector<std::int64_t>& children) {
  std::vector<std::string> batches;
  json records = json::array();
  std::int64_t sequence = 0;
  for (const std::int64_t child : children) {
    for (int a = 0; a < kAnswersPerChild; ++a) {
      records.push_back(json{{"mesa", table},
                             {"secuencia", ++sequence},
                             {"alumno", child},
                             {"tipo", "respuesta"},
                             {"momento", "2027-01-04T09:00:00Z"},
                             {"actividad", 1 + a % 3},
                             {"nivel", 1 + a % 12},
                             {"pregunta", "¿Cuántas patas tiene un perro? " + std::to_string(a % 40)},
                             {"figura", 1 + a % 9},
                             {"correcta", a % 3 != 0}});
      if (records.size() == kRecordsPerBatch) {
        batches.push_back(json{{"registros", records}}.dump());
        records = json::array();
      }
    }
  }
  if (!records.empty()) batches.push_back(json{{"registros", records}}.dump());
  return batches;
}

// Every table sends all its batches on a thread of its own; the seconds it took.
double sendAll(int port, const std::vector<std::string>& keys, const std::vector<std::vector<std::string>>& batches,
               std::atomic<int>& refused) {
  const auto start = Clock::now();
  std::vector<std::thread> tables;
  for (std::size_t t = 0; t < keys.size(); ++t) {
    tables.emplace_back([&, t] {
      httplib::Client client("127.0.0.1", port);
      client.set_read_timeout(120, 0);
      const httplib::Headers headers{{mesarion::school::sync::kKeyHeader, keys[t]}};
      for (const std::string& body : batches[t]) {
        auto r = client.Post("/api/v1/lotes", headers, body, "application/json");
        if (!r || r->status != 200) ++refused;
      }
    });
  }
  for (auto& t : tables) t.join();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
  using namespace mesarion;
  const std::string uri = testing::cluster().freshDatabase();
  school::pg::Connection db(uri);
  school::migrate(db);
  std::string list = "Clase,Nombre\n";
  for (int t = 0; t < kTables; ++t) {
    for (int c = 0; c < kChildrenPerTable; ++c)
      list += "Clase " + std::to_string(t) + ",Niño " + std::to_string(c) + "\n";
  }
  school::admin::importChildren(db, list);
  std::vector<std::string> keys;
  std::vector<std::vector<std::string>> batches;
  for (int t = 0; t < kTables; ++t) {
    const std::string name = "mesa-" + std::to_string(t);
    keys.push_back(school::admin::enrolTable(db, name));
    const school::pg::Result ids =
        db.exec("SELECT a.id FROM alumnos a JOIN clases c ON c.id = a.clase WHERE c.nombre = $1 ORDER BY a.id",
                {"Clase " + std::to_string(t)});
    std::vector<std::int64_t> children;
    for (int i = 0; i < ids.rows(); ++i) children.push_back(ids.integer(i, 0));
    batches.push_back(batchesOf(name, children));
  }

  testing::SchoolServer server(uri);
  const pid_t pid = server.process().pid();
  std::atomic<int> refused = 0;
  const double cpuBefore = cpuSeconds(pid);
  const double first = sendAll(server.port(), keys, batches, refused);
  const double cpuFirst = cpuSeconds(pid) - cpuBefore;
  const double again = sendAll(server.port(), keys, batches, refused);
  const double cpuAgain = cpuSeconds(pid) - cpuBefore - cpuFirst;

  httplib::Client client("127.0.0.1", server.port());
  const auto rosterStart = Clock::now();
  auto roster = client.Get("/api/v1/lista", {{school::sync::kKeyHeader, keys[0]}});
  const double rosterSeconds = std::chrono::duration<double>(Clock::now() - rosterStart).count();

  const long long answers = db.exec("SELECT count(*) FROM respuestas").integer(0, 0);
  const long long records = db.exec("SELECT count(*) FROM registros").integer(0, 0);
  const std::string size = db.exec("SELECT pg_size_pretty(pg_database_size(current_database()))").text(0, 0);
  std::printf("school: %d tables x %d children x %d answers, batches of %d\n", kTables, kChildrenPerTable,
              kAnswersPerChild, kRecordsPerBatch);
  std::printf("  first sync:  %.2f s wall, %.0f records/s, server CPU %.2f s\n", first, records / first, cpuFirst);
  std::printf("  sent again:  %.2f s wall (every record a repeat), server CPU %.2f s\n", again, cpuAgain);
  std::printf("  class lists: %.3f s for %d children (%zu bytes)\n", rosterSeconds, kTables * kChildrenPerTable,
              roster ? roster->body.size() : 0);
  std::printf("  PostgreSQL:  %lld records, %lld answers, database %s; refused requests %d\n", records, answers,
              size.c_str(), refused.load());
  return refused.load() == 0 && answers == static_cast<long long>(kTables) * kChildrenPerTable * kAnswersPerChild ? 0
                                                                                                                  : 1;
}
