// The teacher's two busiest pages, La clase and Las preguntas, over a school
// year's record: 1,000,000 answers of 600 children in 20 classes, 18,000 level
// results. A PostgreSQL of its own in a temporary folder and the real
// mesarion-escuela serving it; each page asked over HTTP by a logged-in teacher.
// Prints the page times (p50, p99, the slowest) and the plans of the pages'
// queries as PostgreSQL ran them (auto_explain, with their times and indexes).
#include <fcntl.h>
#include <httplib.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "school/Admin.h"
#include "school/Migrations.h"
#include "school/Postgres.h"
#include "school/pages/Reports.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace pg = mesarion::school::pg;
using Clock = std::chrono::steady_clock;

const fs::path kPostgresBin = "/usr/lib/postgresql/15/bin";
constexpr int kPort = 54339;
constexpr int kClasses = 20;
constexpr int kChildrenPerClass = 30;
constexpr int kAnswers = 1000000;
constexpr int kRequests = 60;
constexpr const char* kPassword = "clave-del-banco";

std::string readText(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// PostgreSQL 15 on a unix socket in a folder of its own, as nobody when run as root.
class Cluster {
 public:
  Cluster() {
    char pattern[] = "/tmp/mesarion-bench-escuela-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
    folder_ = pattern;
    if (::geteuid() == 0) {
      const passwd* nobody = ::getpwnam("nobody");
      if (nobody == nullptr || ::chown(folder_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
        throw std::runtime_error("cannot give the folder to nobody");
      }
      asUser_ = {"/usr/sbin/runuser", "-u", "nobody", "--"};
    }
    check({(kPostgresBin / "initdb").string(), "-D", (folder_ / "datos").string(), "-U", "mesarion", "--auth=trust",
           "-E", "UTF8", "--locale=C.UTF-8", "--no-sync"},
          "initdb");
    check({(kPostgresBin / "pg_ctl").string(), "-D", (folder_ / "datos").string(), "-l",
           (folder_ / "server.log").string(), "-o",
           "-k " + folder_.string() + " -p " + std::to_string(kPort) +
               " -c listen_addresses= -c fsync=off -c synchronous_commit=off -c shared_buffers=256MB",
           "-w", "start"},
          "pg_ctl start");
    started_ = true;
  }
  ~Cluster() {
    if (started_)
      run(with({(kPostgresBin / "pg_ctl").string(), "-D", (folder_ / "datos").string(), "-m", "fast", "-w", "stop"}));
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  std::string log() const { return readText(folder_ / "server.log"); }
  std::string uri(const std::string& db) const {
    return "postgresql:///" + db + "?host=" + folder_.string() + "&port=" + std::to_string(kPort) + "&user=mesarion";
  }

 private:
  std::vector<std::string> with(std::vector<std::string> args) const {
    args.insert(args.begin(), asUser_.begin(), asUser_.end());
    return args;
  }
  void check(const std::vector<std::string>& args, const char* what) const {
    if (run(with(args)) != 0) throw std::runtime_error(std::string(what) + " failed");
  }
  fs::path folder_;
  std::vector<std::string> asUser_;
  bool started_ = false;
};

void seed(pg::Connection& db) {
  mesarion::school::migrate(db);
  db.exec("INSERT INTO mesas (nombre) SELECT 'mesa-' || g FROM generate_series(1, 2) g");
  db.exec("INSERT INTO clases (nombre) SELECT 'Clase ' || lpad(g::text, 2, '0') FROM generate_series(1, $1::int) g",
          {std::to_string(kClasses)});
  db.exec("INSERT INTO alumnos (clase, nombre) SELECT c.id, 'Niño ' || n FROM clases c, generate_series(1, $1::int) n",
          {std::to_string(kChildrenPerClass)});
  // Answers over the last eight weeks, spread over children, tables, 200 questions and nine figures.
  db.exec(
      "INSERT INTO registros (mesa, secuencia, alumno, tipo, momento)"
      " SELECT m.id, g, a.id, 'respuesta', now() - ((g::bigint * 7919) % (56 * 86400)) * interval '1 second'"
      " FROM generate_series(1, $1::int) g"
      " JOIN (SELECT id, row_number() OVER (ORDER BY id) - 1 AS k FROM alumnos) a ON a.k = g % 600"
      " JOIN mesas m ON m.nombre = 'mesa-' || (1 + g % 2)",
      {std::to_string(kAnswers)});
  db.exec(
      "INSERT INTO respuestas (mesa, secuencia, alumno, momento, actividad, nivel, pregunta, figura, correcta)"
      " SELECT mesa, secuencia, alumno, momento, 1 + h % 3, 1 + h % 10, 'Pregunta ' || (h % 200), 1 + h % 9,"
      " (h / 7) % 10 < 7 FROM (SELECT *, ((secuencia / 600) * 2654435761) % 1000003 AS h FROM registros) r");
  db.exec(
      "WITH l AS (SELECT a.id AS alumno, act, lvl, $1::bigint + row_number() OVER () AS s"
      "   FROM alumnos a, generate_series(1, 3) act, generate_series(1, 10) lvl),"
      " r AS (INSERT INTO registros (mesa, secuencia, alumno, tipo, momento)"
      "   SELECT (SELECT min(id) FROM mesas), s, alumno, 'nivel', now() FROM l RETURNING mesa, secuencia)"
      " INSERT INTO niveles (mesa, secuencia, alumno, momento, actividad, nivel, estrellas, record, abierto)"
      " SELECT r.mesa, r.secuencia, l.alumno, now(), l.act, l.lvl, l.s % 4, l.s % 100, true"
      " FROM r JOIN l ON l.s = r.secuencia",
      {std::to_string(kAnswers)});
  db.exec("ANALYZE");
  mesarion::school::admin::setTeacher(db, "Dirección", kPassword, {});
}

struct Server {
  pid_t pid = -1;
  int port = 0;
  fs::path out;
  ~Server() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      int status = 0;
      ::waitpid(pid, &status, 0);
    }
  }
};

void start(Server& s, const std::string& uri) {
  s.out = fs::temp_directory_path() / ("mesarion-bench-escuela-" + std::to_string(::getpid()) + ".txt");
  std::vector<std::string> args = {MESARION_SCHOOL_PROGRAM, "servir", "--db", uri, "--escuchar", "127.0.0.1:0"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, s.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (posix_spawn(&s.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) s.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  const std::string marker = "http://127.0.0.1:";
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (s.pid > 0 && Clock::now() < deadline) {
    const std::string text = readText(s.out);
    if (const auto at = text.find(marker); at != std::string::npos && text.find('\n', at) != std::string::npos) {
      s.port = std::stoi(text.substr(at + marker.size()));
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  throw std::runtime_error("the school server did not start");
}

std::string cookieOf(const httplib::Result& r, const std::string& name) {
  const auto range = r->headers.equal_range("Set-Cookie");
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second.rfind(name + "=", 0) == 0) return it->second.substr(0, it->second.find(';'));
  }
  return {};
}

std::string logIn(httplib::Client& c) {
  auto form = c.Get("/entrar");
  const std::string marker = "name=\"csrf\" value=\"";
  const auto at = form->body.find(marker) + marker.size();
  const std::string token = form->body.substr(at, 64);
  auto r = c.Post("/entrar", {{"Cookie", cookieOf(form, "mesarion_entrada")}},
                  httplib::Params{{"csrf", token}, {"nombre", "Dirección"}, {"clave", kPassword}});
  return cookieOf(r, "mesarion_sesion");
}

void measure(httplib::Client& c, const std::string& cookie, const std::string& path, const char* what) {
  std::vector<double> ms;
  std::size_t bytes = 0;
  for (int i = 0; i < kRequests; ++i) {
    const auto from = Clock::now();
    auto r = c.Get(path.c_str(), {{"Cookie", cookie}});
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - from).count());
    if (!r || r->status != 200) throw std::runtime_error(std::string(what) + ": no page");
    bytes = r->body.size();
  }
  std::sort(ms.begin(), ms.end());
  const auto rank = [&ms](double p) { return ms[std::min(ms.size() - 1, static_cast<std::size_t>(p * ms.size()))]; };
  std::printf("%-34s p50 %7.1f ms   p99 %7.1f ms   max %7.1f ms   (%zu bytes, %d requests)\n", what, rank(0.50),
              rank(0.99), ms.back(), bytes, kRequests);
}

}  // namespace

int main() {
  try {
    Cluster cluster;
    {
      pg::Connection admin(cluster.uri("postgres"));
      admin.exec("CREATE DATABASE escuela");
    }
    pg::Connection db(cluster.uri("escuela"));
    const auto seeding = Clock::now();
    seed(db);
    std::printf("seeded %s answers, %s level results, %s children in %.1f s\n",
                db.exec("SELECT count(*) FROM respuestas").text(0, 0).c_str(),
                db.exec("SELECT count(*) FROM niveles").text(0, 0).c_str(),
                db.exec("SELECT count(*) FROM alumnos").text(0, 0).c_str(),
                std::chrono::duration<double>(Clock::now() - seeding).count());
    const std::string classId = db.exec("SELECT min(id) FROM clases").text(0, 0);

    Server server;
    start(server, cluster.uri("escuela"));
    httplib::Client c("127.0.0.1", server.port);
    c.set_read_timeout(120, 0);
    const std::string cookie = logIn(c);
    measure(c, cookie, "/clases/" + classId, "La clase (30 children, HTML)");
    measure(c, cookie, "/clases/" + classId + "?orden=acierto&ayuda=1", "La clase, sorted and filtered");
    measure(c, cookie, "/clases/" + classId + "/preguntas", "Las preguntas (HTML)");
    measure(c, cookie, "/clases/" + classId + "/preguntas?formato=csv", "Las preguntas (CSV)");
    measure(c, cookie, "/alumnos/" + db.exec("SELECT min(id) FROM alumnos").text(0, 0), "Un niño");

    // The plans as run, from PostgreSQL's own log.
    const std::size_t logBefore = cluster.log().size();
    db.exec("LOAD 'auto_explain'");
    db.exec("SET auto_explain.log_min_duration = 0");
    db.exec("SET auto_explain.log_analyze = on");
    db.exec("SET auto_explain.log_buffers = on");
    mesarion::school::pages::classChildren(db, std::stoll(classId), {});
    mesarion::school::pages::classQuestions(db, std::stoll(classId));
    db.exec("SET auto_explain.log_min_duration = -1");
    std::printf("\n--- plans of La clase and Las preguntas (auto_explain, ANALYZE)\n%s",
                cluster.log().substr(logBefore).c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_school_pages: %s\n", e.what());
    return 1;
  }
}
