// A program run as a child process for the hardening tests: its output goes to
// files, and it may get the write end of a report pipe as descriptor 3, whose
// lines the test reads. The child is killed and reaped when the object goes.
// One test thread only.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include <vector>

extern char** environ;

namespace mesarion::testing {

class ChildProcess {
 public:
  // The descriptor the child writes its reports to.
  static constexpr int kReportFd = 3;

  ChildProcess(const std::vector<std::string>& args, const std::filesystem::path& stdoutFile,
               const std::filesystem::path& stderrFile, bool reportPipe = false) {
    int fds[2] = {-1, -1};
    if (reportPipe && ::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // dup2 clears close-on-exec on the copy, so only descriptor 3 reaches the child.
    if (reportPipe) posix_spawn_file_actions_adddup2(&actions, fds[1], kReportFd);

    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (reportPipe) {
      ::close(fds[1]);
      readFd_ = fds[0];
    }
    if (rc != 0) {
      closeReport();
      throw std::runtime_error("cannot start " + args.front() + ": " + std::strerror(rc));
    }
  }

  ~ChildProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    closeReport();
  }

  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  void kill() const { signal(SIGKILL); }
  // Never a bare kill(pid()): once the child has been reaped its pid is -1, and kill(-1)
  // signals every process the user owns.
  void signal(int number) const {
    if (pid_ > 0) ::kill(pid_, number);
  }

  // The wait status once the child has ended, or nothing if it still runs at the deadline.
  std::optional<int> wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (pid_ > 0) {
      int status = 0;
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        status_ = status;
        break;
      }
      if (done < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return status_;
  }

  // The next whole report line, without its newline; nothing at the deadline or
  // once the pipe is closed and drained (see ended()).
  std::optional<std::string> readLine(std::chrono::steady_clock::time_point deadline) {
    while (true) {
      if (const auto nl = pending_.find('\n'); nl != std::string::npos) {
        std::string line = pending_.substr(0, nl);
        pending_.erase(0, nl + 1);
        return line;
      }
      if (readFd_ < 0) return std::nullopt;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{readFd_, POLLIN, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return std::nullopt;
      char buffer[4096];
      const ssize_t n = ::read(readFd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        closeReport();  // the child is gone; a line cut short by its end is dropped
        pending_.clear();
        continue;
      }
      pending_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  pid_t pid() const { return pid_; }

  bool ended() const { return readFd_ < 0 && pending_.find('\n') == std::string::npos; }

 private:
  void closeReport() {
    if (readFd_ >= 0) ::close(readFd_);
    readFd_ = -1;
  }

  pid_t pid_ = -1;
  std::optional<int> status_;
  int readFd_ = -1;
  std::string pending_;
};

// "exit status 1", "killed by signal 9".
inline std::string describeStatus(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "wait status " + std::to_string(status);
}

// A loopback UDP port nobody holds at the moment it is asked for (0 when none).
inline int freeUdpPort() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  if (fd >= 0) ::close(fd);
  return port;
}

// A program's output, a line each.
inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace mesarion::testing
