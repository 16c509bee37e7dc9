// What the game benchmarks share: the process's resident size and open
// descriptors read from /proc, percentiles, a temporary data folder, starting a
// program with its output thrown away, the real exercise scene on the built
// assets with its figures connected to the TUIO manager on a port the system
// chooses, and nine markers moving on fixed paths.
// Main thread only, except where a function says otherwise.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/types.h>

#include "engine/AudioOutput.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "common/Log.h"
#include "engine/Scene.h"
#include "store/Settings.h"
#include "osc/OSCPacket.h"
#include "osc/UdpSocket.h"
#include "speech/RecordingSpeaker.h"
#include "tracking/TuioManager.h"
#include "tuio/TuioClient.h"
#include "tuio/TuioTracker.h"

extern char** environ;

namespace mesarion::bench {

using Clock = std::chrono::steady_clock;

inline double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// A "Name:   1234 kB" line of /proc/self/status, in KiB; -1 when absent.
inline long statusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
  }
  return -1;
}
inline long residentKiB() { return statusKiB("VmRSS"); }

// Bytes handed out by malloc and not yet freed (glibc's own count), in KiB: moves
// with what the program holds, not with what the allocator keeps for later.
inline long heapInUseKiB() { return static_cast<long>(mallinfo2().uordblks / 1024); }

// Entries of /proc/self/fd, less the one the listing itself holds open.
inline long openFds() {
  std::error_code ec;
  long count = 0;
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    ++count;
  }
  return count - 1;
}

struct Percentiles {
  double p50 = 0;
  double p99 = 0;
  double max = 0;
  double mean = 0;
  std::size_t count = 0;
};

// Nearest-rank percentiles.
inline Percentiles percentiles(std::vector<double> values) {
  Percentiles p;
  if (values.empty()) return p;
  std::sort(values.begin(), values.end());
  auto rank = [&](double q) {
    const auto index = static_cast<std::size_t>(std::ceil(q * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(index, 1, values.size()) - 1];
  };
  p.p50 = rank(0.50);
  p.p99 = rank(0.99);
  p.max = values.back();
  double sum = 0;
  for (const double v : values) sum += v;
  p.mean = sum / static_cast<double>(values.size());
  p.count = values.size();
  return p;
}

// A loopback UDP port nobody uses now, so a game's TUIO connection opens as it would.
inline int freePort() { return osc::UdpSocket::bind("127.0.0.1", 0).localPort(); }

// Starts the program `argv[0]` with the rest of `argv` as its arguments and its
// standard output thrown away; its standard error goes to `errorsTo` when that is
// not -1. The child's process id, for the caller to reap; -1 when it did not start.
inline pid_t spawn(const std::vector<std::string>& argv, int errorsTo = -1) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (errorsTo != -1) posix_spawn_file_actions_adddup2(&actions, errorsTo, 2);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

// A fresh folder under the system's temporary directory, removed with the object.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mesarion-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The log as the game keeps it: a file in a folder of its own (one for the whole
// process, since every set-up adds a file sink) and only errors on the terminal.
inline void setUpLog() {
  static TempFolder folder;
  static const bool done = [] {
    engine::log::init(folder.path(), engine::LogLevel::Error);
    return true;
  }();
  (void)done;
}

// The scenes of assets/scenes/index.json, by index.
enum SceneIndex : int { kMenu = 0, kMap = 1, kAvatar = 2, kExercise = 3, kStore = 4, kReset = 5 };
inline constexpr int kSceneCount = 6;
inline constexpr int kFigures = 9;
inline constexpr float kFrameSeconds = 1.0F / 60.0F;

// The game as the headless process runs it, on the built assets and a fresh data
// folder: the engine, a speaker that only records, and the TUIO manager's client
// listening on a port the system chose. Errors go to the log file only.
class Game {
 public:
  explicit Game(int scene = kExercise) {
    setUpLog();
    speaker_.setEstimate(1.0F);
    CorvelleLibrary::TuioManager::Instance().TuioPort(0);
    engine_ =
        std::make_unique<engine::Engine>(engine::Platform(MESARION_BUILD_ASSETS, data_.path()),
                                         std::make_unique<engine::Settings>(data_.path() / "settings.db"), audio_);
    engine_->services().provide<speech::Speaker>(&speaker_);
    engine_->settings().set("nivelActividad", 1);
    engine_->loadSceneList();
    engine_->loadSceneNow(scene);
  }
  ~Game() {
    engine_.reset();
    CorvelleLibrary::TuioManager::DestroyInstance();
  }
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  engine::Engine& engine() { return *engine_; }
  CorvelleLibrary::TuioManager& manager() { return CorvelleLibrary::TuioManager::Instance(); }
  tuio::TuioClient& client() { return *manager().Client(); }
  std::int32_t port() { return manager().TuioPort(); }
  const std::filesystem::path& dataFolder() const { return data_.path(); }

  // A scene change as the game makes it; the speaker's records of the scene that
  // ends are dropped, since the game's own speaker keeps none.
  void loadScene(int index) {
    engine_->loadSceneNow(index);
    speaker_.clear();
  }
  void tick() { engine_->tick(kFrameSeconds); }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) tick();
  }
  // Figure N of the current scene (the object that marker N drives).
  engine::SceneObject& figure(int n) {
    engine::SceneObject* o = engine_->scene()->find(std::to_string(n));
    if (o == nullptr) throw std::runtime_error("the scene has no figure " + std::to_string(n));
    return *o;
  }

  // One datagram handled as the receive thread handles it.
  void feed(const std::vector<std::uint8_t>& datagram) {
    if (auto packet = osc::OSCPacket::Unpack(osc::ByteSpan(datagram.data(), datagram.size()))) {
      client().handlePacket(*packet);
    }
  }

 private:
  TempFolder data_;
  engine::SilentAudioOutput audio_;
  speech::RecordingSpeaker speaker_;
  std::unique_ptr<engine::Engine> engine_;
};

// Where a marker at table point (x, y) puts its figure: the exercise scene's
// camera shows the 1280x720 canvas one unit per pixel, y up.
inline engine::Vec3 expectedWorld(float x, float y) {
  return {x * engine::Engine::kCanvasWidth, (1.0F - y) * engine::Engine::kCanvasHeight, 0.0F};
}

inline bool near(engine::Vec3 a, engine::Vec3 b, float tolerance = 0.5F) {
  return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance;
}

// Nine markers gliding in the band along the top of the table, where no scene has
// a target, so the game plays on undisturbed; they cross and overlap one another.
// Every marker is lifted and put down again every `replaceEvery` frames (staggered),
// as a child picks a figure up, so sessions come and go. 0: never.
class MovingMarkers {
 public:
  static constexpr float kTop = 0.03F;
  static constexpr float kBottom = 0.17F;

  explicit MovingMarkers(std::int64_t replaceEvery = 0) : replaceEvery_(replaceEvery) {}

  static float x(int marker, std::int64_t frame) {
    const double t = static_cast<double>(frame) / 60.0;
    return static_cast<float>(0.5 + 0.45 * std::sin(0.31 * t * (1.0 + 0.07 * marker) + marker));
  }
  static float y(int marker, std::int64_t frame) {
    const double t = static_cast<double>(frame) / 60.0;
    const double mid = (kTop + kBottom) / 2.0;
    return static_cast<float>(mid + (kBottom - kTop) / 2.0 * std::sin(0.83 * t + 2.0 * marker));
  }

  // Moves every marker to where it is at `frame` and returns that frame's bundle.
  std::vector<std::uint8_t> frame(std::int64_t frame) {
    for (int m = 1; m <= kFigures; ++m) {
      if (replaceEvery_ > 0 && (frame + m * replaceEvery_ / kFigures) % replaceEvery_ == 0) {
        tracker_.lift(m);
        tracker_.place(m, x(m, frame), y(m, frame), 0.0F);
      } else {
        tracker_.move(m, x(m, frame), y(m, frame));
      }
      tracker_.turn(m, static_cast<float>(std::fmod(0.01 * static_cast<double>(frame) * m, 6.283185307)));
    }
    return tracker_.nextFrame();
  }

  tuio::TuioTracker& tracker() { return tracker_; }

 private:
  std::int64_t replaceEvery_;
  tuio::TuioTracker tracker_{"bench"};
};

// Prints one figure line on standard error, where it stays apart from the
// benchmark table and from any JSON output.
inline void report(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

}  // namespace mesarion::bench
