// A table's side of the school: sends each child's outbox to the school server,
// brings the class lists (kept in the data folder, so "¿Quién juega?" lists the
// children with no network) and merges in what each child did at the other
// tables. A pass never holds a database transaction while it talks to the
// server, so the game's own writes wait for nothing but a few local statements.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace httplib {
class Client;
}

namespace mesarion::school {

struct SchoolConfig {
  std::string url;  // http://host:port or https://host:port, or "auto": found on the network
  std::string key;  // the table's key; never logged
};

// What F3 and `mesarion escuela estado` show.
struct SyncStatus {
  // When the last pass reached the server; nothing before the first.
  std::optional<std::chrono::system_clock::time_point> lastSync;
  long long waiting = 0;  // records in the outboxes not yet on the server
  std::string problem;    // why the last pass failed, in Spanish; empty when it did not
};

// The file, in the data folder, of the class lists as the server last gave them.
inline constexpr const char* kRosterFile = "escuela-lista.json";
// The file of the last pass's status, for `mesarion escuela estado`.
inline constexpr const char* kStatusFile = "escuela-estado.json";

// One pass of the work above; any one thread at a time.
class SchoolSync {
 public:
  SchoolSync(SchoolConfig config, std::filesystem::path dataRoot);

  // True when the server was reached and everything waiting was sent.
  bool runOnce();
  // From another thread: the pass under way ends at once, its request cut short, and
  // no pass runs after it.
  void cancel();
  SyncStatus status() const { return status_; }

  // The records waiting in every profile of the data folder.
  static long long waitingRecords(const std::filesystem::path& dataRoot);

 private:
  bool pass();
  // The server's address: the one given, or the one found on the network (empty: none found).
  std::string serverUrl();

  SchoolConfig config_;
  std::string found_;  // kept while the server found answers
  std::filesystem::path root_;
  SyncStatus status_;
  std::mutex activeMutex_;
  httplib::Client* active_ = nullptr;  // the pass's client while it runs
  std::atomic<bool> cancelled_{false};
};

// SchoolSync on a thread of its own: a pass at start, then one every little while,
// waiting longer after each failure (up to a few minutes) so an absent server
// costs nothing. stop() ends it promptly, whatever the network does.
class SchoolSyncThread {
 public:
  SchoolSyncThread(SchoolConfig config, std::filesystem::path dataRoot);
  ~SchoolSyncThread();
  SchoolSyncThread(const SchoolSyncThread&) = delete;
  SchoolSyncThread& operator=(const SchoolSyncThread&) = delete;

  // A pass as soon as the thread is free (a result was just saved).
  void nudge();
  void stop();
  SyncStatus status() const;

 private:
  void loop();

  std::filesystem::path root_;
  SchoolSync sync_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool nudged_ = false;
  SyncStatus status_;
  std::thread thread_;
};

// "hace 3 min", "nunca", for a person reading the status.
std::string describeStatus(const SyncStatus& status, std::chrono::system_clock::time_point now);

// The status a pass last wrote into the data folder; nothing when none has run.
std::optional<SyncStatus> readStatusFile(const std::filesystem::path& dataRoot);

}  // namespace mesarion::school
