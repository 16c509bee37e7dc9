// A real PostgreSQL for the school tests, started by the tests themselves: a
// cluster made by initdb in a temporary folder, listening only on a unix socket
// there. PostgreSQL refuses to run as root, so under root the cluster belongs
// to `nobody`. One cluster per test program (a GoogleTest environment), a fresh
// database per test, and the school server run as its real program.
#pragma once

#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hardening/ChildProcess.h"
#include "school/Postgres.h"
#include "support/TempDir.h"

namespace mesarion::testing {

// Debian's own binaries of PostgreSQL 15.
inline const std::filesystem::path kPostgresBin = "/usr/lib/postgresql/15/bin";
// Any number: the socket lives in the test's own folder, so no other server shares it.
constexpr int kPostgresPort = 54329;

inline std::string readText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a program to its end, its output into `log`; the wait status.
inline int runToEnd(const std::vector<std::string>& args, const std::filesystem::path& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

class PostgresCluster {
 public:
  PostgresCluster() {
    data_ = folder_.path() / "datos";
    log_ = folder_.path() / "postgres.log";
    if (::geteuid() == 0) {
      const passwd* nobody = ::getpwnam("nobody");
      if (nobody == nullptr) throw std::runtime_error("no user nobody to run PostgreSQL as");
      if (::chown(folder_.path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
        throw std::runtime_error("cannot give the test folder to nobody");
      }
      asUser_ = {"/usr/sbin/runuser", "-u", "nobody", "--"};
    }
    check(run({(kPostgresBin / "initdb").string(), "-D", data_.string(), "-U", "mesarion", "--auth=trust", "-E", "UTF8",
               "--locale=C.UTF-8", "--no-sync"}),
          "initdb");
    // Only a unix socket, and no durability: the tests kill the school server, never PostgreSQL.
    const std::string options = "-k " + folder_.path().string() + " -p " + std::to_string(kPostgresPort) +
                                " -c listen_addresses= -c fsync=off -c synchronous_commit=off";
    check(run({(kPostgresBin / "pg_ctl").string(), "-D", data_.string(), "-l", (folder_.path() / "server.log").string(),
               "-o", options, "-w", "start"}),
          "pg_ctl start");
    started_ = true;
  }

  ~PostgresCluster() {
    if (started_) run({(kPostgresBin / "pg_ctl").string(), "-D", data_.string(), "-m", "immediate", "-w", "stop"});
  }

  // A connection string for one database of the cluster.
  std::string uri(const std::string& database) const {
    return "postgresql:///" + database + "?host=" + folder_.path().string() + "&port=" + std::to_string(kPostgresPort) +
           "&user=mesarion";
  }

  // A new, empty database; its connection string.
  std::string freshDatabase() {
    const std::string name = "escuela_" + std::to_string(++made_);
    school::pg::Connection admin(uri("postgres"));
    admin.exec("CREATE DATABASE " + name);
    return uri(name);
  }

  const std::filesystem::path& folder() const { return folder_.path(); }

 private:
  int run(std::vector<std::string> args) const {
    args.insert(args.begin(), asUser_.begin(), asUser_.end());
    return runToEnd(args, log_);
  }

  void check(int status, const std::string& what) const {
    if (status != 0) throw std::runtime_error(what + " failed: " + readText(log_));
  }

  TempDir folder_;
  std::filesystem::path data_;
  std::filesystem::path log_;
  std::vector<std::string> asUser_;
  bool started_ = false;
  int made_ = 0;
};

// The one cluster of the test program, made before the first test.
PostgresCluster& cluster();

// `mesarion-escuela servir` on a free loopback port, until the object goes.
class SchoolServer {
 public:
  explicit SchoolServer(const std::string& database) {
    out_ = dir_.path() / "out.txt";
    err_ = dir_.path() / "err.txt";
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{MESARION_SCHOOL_PROGRAM, "servir", "--db", database, "--escuchar", "127.0.0.1:0"},
        out_, err_);
    // The first line of output names the address, once the server listens.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const std::string marker = "http://127.0.0.1:";
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string text = readText(out_);
      if (const auto at = text.find(marker); at != std::string::npos && text.find('\n', at) != std::string::npos) {
        port_ = std::stoi(text.substr(at + marker.size()));
        return;
      }
      if (process_->wait(std::chrono::milliseconds(0))) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    throw std::runtime_error("the school server did not start: " + readText(err_));
  }

  int port() const { return port_; }
  ChildProcess& process() { return *process_; }
  std::string output() const { return readText(out_); }
  std::string errors() const { return readText(err_); }

 private:
  TempDir dir_;
  std::filesystem::path out_;
  std::filesystem::path err_;
  std::unique_ptr<ChildProcess> process_;
  int port_ = 0;
};

// A command of `mesarion-escuela` run to its end, with `input` on its stdin.
struct CommandRun {
  int status = -1;
  std::string out;
  std::string err;
};

inline CommandRun runSchoolCommand(std::vector<std::string> args, const std::string& input = "") {
  TempDir dir;
  const auto in = dir.path() / "in.txt";
  const auto out = dir.path() / "out.txt";
  const auto err = dir.path() / "err.txt";
  dir.write("in.txt", input);
  args.insert(args.begin(), MESARION_SCHOOL_PROGRAM);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  CommandRun result;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  result.out = readText(out);
  result.err = readText(err);
  return result;
}

}  // namespace mesarion::testing
