// Start-up of the real `mesarion` program, from the spawn to the first frame
// drawn: with --screenshot at game time 0 it draws one frame off-screen and logs
// "Screenshot written to ..." once the picture is saved, which is when the time
// is taken; the time to the process's exit is noted too. Also the headless start
// (--headless --seconds 0.017: one frame, no drawing) to its exit. Each with a
// fresh data folder (the first start copies the packaged database) and with the
// folder a previous start left. Median of ten runs each.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BenchSupport.h"

namespace mesarion::bench {
namespace {

constexpr int kRuns = 10;

struct Run {
  double toMarkMs = -1;  // to the first line containing the mark; -1 without one
  double toExitMs = 0;
  int status = -1;
};

// Spawns the program with `args`, reading its standard error as it comes.
Run timeProgram(const std::vector<std::string>& args, const std::string& mark) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> argv = {MESARION_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  Run run;
  const auto start = Clock::now();
  const pid_t pid = spawn(argv, pipeFds[1]);
  close(pipeFds[1]);
  if (pid < 0) {
    close(pipeFds[0]);
    throw std::runtime_error("cannot start " + std::string(MESARION_BINARY));
  }
  std::string seen;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
    seen.append(buffer, static_cast<std::size_t>(got));
    if (run.toMarkMs < 0 && !mark.empty() && seen.find(mark) != std::string::npos) {
      run.toMarkMs = millisecondsBetween(start, Clock::now());
    }
  }
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.toExitMs = millisecondsBetween(start, Clock::now());
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

enum class Mode { FirstFrameDrawn, Headless };

void BM_StartUp(benchmark::State& state, Mode mode, bool freshData) {
  for (auto _ : state) {
    TempFolder work;
    const auto kept = work.path() / "kept";
    std::vector<double> toMark;
    std::vector<double> toExit;
    int failures = 0;
    for (int i = -1; i < kRuns; ++i) {
      // Run -1 makes the kept folder (and warms the file cache); it is not counted.
      const auto data = freshData ? work.path() / ("fresh" + std::to_string(i + 1)) : kept;
      std::vector<std::string> args = {"--data-dir", data.string(), "--tuio-port", std::to_string(freePort())};
      std::string mark;
      if (mode == Mode::FirstFrameDrawn) {
        args.insert(args.end(), {"--screenshot", (work.path() / "first.png").string(), "--screenshot-at", "0"});
        mark = "Screenshot written to";
      } else {
        args.insert(args.end(), {"--headless", "--seconds", "0.017"});
      }
      const Run run = timeProgram(args, mark);
      if (i < 0) continue;
      if (run.status != 0 || (!mark.empty() && run.toMarkMs < 0)) ++failures;
      if (run.toMarkMs >= 0) toMark.push_back(run.toMarkMs);
      toExit.push_back(run.toExitMs);
    }
    const Percentiles exit = percentiles(toExit);
    char text[512];
    if (mode == Mode::FirstFrameDrawn) {
      const Percentiles first = percentiles(toMark);
      std::snprintf(text, sizeof text,
                    "Start-up to the first frame drawn and saved (%s data folder): median %.1f ms (min %.1f of %zu "
                    "runs, max %.1f); to the exit: median %.1f ms; %d runs failed",
                    freshData ? "fresh" : "existing", first.p50, *std::min_element(toMark.begin(), toMark.end()),
                    first.count, first.max, exit.p50, failures);
      state.counters["first_frame_median_ms"] = first.p50;
    } else {
      std::snprintf(text, sizeof text,
                    "Headless start-up, one frame, to the exit (%s data folder): median %.1f ms (max %.1f of %zu "
                    "runs); %d runs failed",
                    freshData ? "fresh" : "existing", exit.p50, exit.max, exit.count, failures);
    }
    state.counters["exit_median_ms"] = exit.p50;
    report(text);
    if (failures > 0) state.SkipWithError("a run of mesarion failed");
  }
}
BENCHMARK_CAPTURE(BM_StartUp, first_frame_fresh_data, Mode::FirstFrameDrawn, true)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartUp, first_frame_existing_data, Mode::FirstFrameDrawn, false)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartUp, headless_fresh_data, Mode::Headless, true)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartUp, headless_existing_data, Mode::Headless, false)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mesarion::bench

BENCHMARK_MAIN();
