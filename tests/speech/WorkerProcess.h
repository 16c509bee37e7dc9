// Watching the speech worker from a test: whether it is busy, and whether it is gone.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace mesarion::testing {

// The scheduler's state letter of a process from /proc ('R', 'S', 'T', 'Z'); 0 when
// there is no such process.
inline char processState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  // The name in parentheses may hold spaces; the state follows the last ')'.
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : 0;
}

// An idle worker sleeps on its socket; one that runs has taken a request and is
// synthesising it. Waits for that, up to a hang guard.
inline ::testing::AssertionResult waitUntilRunning(pid_t pid) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < giveUp) {
    const char state = processState(pid);
    if (state == 'R') return ::testing::AssertionSuccess();
    if (state == 0 || state == 'Z') return ::testing::AssertionFailure() << "worker " << pid << " is gone";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return ::testing::AssertionFailure() << "worker " << pid << " never ran";
}

// The bytes a process has read so far (rchar in /proc/PID/io); -1 when that cannot be seen.
inline long long bytesRead(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

// Waits until the worker has read `bytes` more than `before`, that is, a request at
// least that long: a busy worker can also show as running just after its answer, when
// a signal would find it idle and the next request would go to a new worker.
inline ::testing::AssertionResult waitUntilRead(pid_t pid, long long before, std::size_t bytes) {
  if (before < 0) return ::testing::AssertionSuccess();
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < giveUp) {
    const long long now = bytesRead(pid);
    if (now < 0) return ::testing::AssertionFailure() << "worker " << pid << " is gone";
    if (now - before >= static_cast<long long>(bytes)) return ::testing::AssertionSuccess();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return ::testing::AssertionFailure() << "worker " << pid << " never read the request";
}

// A child of this process that was reaped: no zombie, nothing left in /proc.
inline ::testing::AssertionResult reaped(pid_t pid) {
  int status = 0;
  const pid_t waited = waitpid(pid, &status, WNOHANG);
  if (waited != -1 || errno != ECHILD) return ::testing::AssertionFailure() << "process " << pid << " was not reaped";
  if (processState(pid) != 0) return ::testing::AssertionFailure() << "process " << pid << " is still in /proc";
  return ::testing::AssertionSuccess();
}

}  // namespace mesarion::testing
