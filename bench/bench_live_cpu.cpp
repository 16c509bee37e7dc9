// The live game's processor use in a window, beside a plain SDL2 window that draws
// an exercise-like picture every frame (bench_peer_window), in the same run: the idle
// activity menu, and the exercise with one figure moving every frame (a tracker in
// this program sends its marker at 60 Hz). Each program runs on its own; after a
// warm-up its user and system time is read from /proc/PID/stat over the measured
// seconds. Needs a display: run under xvfb-run for the software GL of a laptop
// without a good driver.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <sstream>
#include <thread>

#include "BenchSupport.h"
#include "osc/OSCSender.h"

namespace mesarion::bench {
namespace {

constexpr double kWarmUpSeconds = 4.0;
constexpr double kMeasuredSeconds = 10.0;

// utime + stime of a process, in seconds; -1 when it cannot be read.
double cpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name may hold spaces; the fields after it are plain.
  const auto close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::strtod(field.c_str(), nullptr);
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Runs a program for the warm-up and the measured time; its share of one core over the latter.
double coreShare(const std::vector<std::string>& args) {
  const pid_t pid = spawn(args);
  if (pid < 0) return -1;
  std::this_thread::sleep_for(std::chrono::duration<double>(kWarmUpSeconds));
  const double before = cpuSeconds(pid);
  const auto from = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(kMeasuredSeconds));
  const double after = cpuSeconds(pid);
  const double wall = std::chrono::duration<double>(Clock::now() - from).count();
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  if (before < 0 || after < 0) return -1;
  return (after - before) / wall;
}

// A tracker moving marker 2 on a loop every frame, to the game's port.
class MovingTracker {
 public:
  explicit MovingTracker(int port) : port_(port), thread_([this] { run(); }) {}
  ~MovingTracker() {
    stop_ = true;
    thread_.join();
  }

 private:
  void run() {
    osc::OSCSender sender("127.0.0.1", port_);
    tuio::TuioTracker tracker("bench");
    auto next = Clock::now();
    for (int frame = 0; !stop_; ++frame) {
      const float t = static_cast<float>(frame) / 60.0F;
      tracker.move(2, 0.35F + 0.15F * std::cos(t), 0.75F + 0.1F * std::sin(t));
      const auto bytes = tracker.nextFrame();
      sender.Send(bytes);
      next += std::chrono::microseconds(16667);
      std::this_thread::sleep_until(next);
    }
  }

  int port_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::vector<std::string> game(int scene, int port, const std::string& data) {
  return {MESARION_BINARY,
          "--scene",
          std::to_string(scene),
          "--level",
          "1",
          "--mute",
          "--data-dir",
          data,
          "--log-level",
          "error",
          "--tuio-port",
          std::to_string(port),
          "--seconds",
          std::to_string(kWarmUpSeconds + kMeasuredSeconds + 5)};
}

void BM_LiveCpu(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("no display: run under xvfb-run");
    return;
  }
  double peer = 0;
  double menu = 0;
  double exercise = 0;
  for (auto _ : state) {
    peer = coreShare({PEER_BINARY, MESARION_BUILD_ASSETS, std::to_string(kWarmUpSeconds + kMeasuredSeconds + 5)});
    {
      TempFolder data;
      menu = coreShare(game(0, freePort(), data.path().string()));
    }
    {
      TempFolder data;
      const int port = freePort();
      MovingTracker tracker(port);
      exercise = coreShare(game(3, port, data.path().string()));
    }
  }
  state.counters["peer_core_%"] = 100 * peer;
  state.counters["menu_core_%"] = 100 * menu;
  state.counters["exercise_core_%"] = 100 * exercise;
  state.counters["menu_vs_peer"] = menu / peer;
  state.counters["exercise_vs_peer"] = exercise / peer;
  char text[256];
  std::snprintf(text, sizeof text,
                "Share of one core over %.0f s after %.0f s: plain SDL2 window %.1f %%, idle menu %.1f %% (%.3fx), "
                "exercise with a figure moving %.1f %% (%.3fx)",
                kMeasuredSeconds, kWarmUpSeconds, 100 * peer, 100 * menu, menu / peer, 100 * exercise, exercise / peer);
  report(text);
}
BENCHMARK(BM_LiveCpu)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace mesarion::bench

BENCHMARK_MAIN();
