// Start-up of the real `mesarion` program, from the spawn to the first frame
// drawn: with --screenshot at game time 0 it draws one frame off-screen and logs
// "Screenshot written to ..." once the picture is saved, which is when the time
// is taken; the time to the process's exit is noted too. Also the headless start
// (--headless --seconds 0.017: one frame, no drawing) to its exit. Each with a
// fresh data folder (the first start copies the packaged database) and with the
// folder a previous start left. Median of ten runs each.
//
// Then the start a player sees: the window's first frame presented ("First frame
// shown" in the log), with a data folder whose database holds a million answers,
// beside a plain SDL2 window program that loads the pictures of an exercise and
// presents them once (bench_peer_window --first-frame). The two run in turn, ten
// times each; it needs a display (xvfb-run). And the sound check's file, `mesarion
// --say TEXT --wav FILE`, beside `espeak-ng -v es -w FILE TEXT` on the same line, in
// turn, twenty times each. MESARION_BENCH_BINARY runs another
// build of the game in place of this tree's.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include "BenchSupport.h"
#include "store/Sqlite.h"

namespace mesarion::bench {
namespace {

constexpr int kRuns = 10;

struct Run {
  double toMarkMs = -1;  // to the first line containing the mark; -1 without one
  double toExitMs = 0;
  int status = -1;
};

std::string gameBinary() {
  const char* other = std::getenv("MESARION_BENCH_BINARY");
  return other != nullptr && *other != '\0' ? std::string(other) : std::string(MESARION_BINARY);
}

// Spawns `argv`, reading its standard error as it comes.
Run timeCommand(const std::vector<std::string>& argv, const std::string& mark) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  Run run;
  const auto start = Clock::now();
  const pid_t pid = spawn(argv, pipeFds[1]);
  close(pipeFds[1]);
  if (pid < 0) {
    close(pipeFds[0]);
    throw std::runtime_error("cannot start " + argv.front());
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

// The game with `args`.
Run timeProgram(const std::vector<std::string>& args, const std::string& mark) {
  std::vector<std::string> argv = {gameBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  return timeCommand(argv, mark);
}

constexpr int kYearsOfAnswers = 1'000'000;

// A school's years of answers in the data folder's database, as a million games
// would have recorded them, the file last written a minute ago.
void addAnswers(const std::filesystem::path& database, int answers) {
  {
    engine::sqlite::Connection db(database, engine::sqlite::OpenMode::ReadWrite);
    db.exec("BEGIN");
    db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(answers) +
            ") INSERT INTO Respuestas (Momento, Perfil, Actividad, Nivel, Pregunta, Figura, Correcta)"
            " SELECT '2026-03-02T09:00:00Z', 'ana', 1 + i % 3, 1 + i % 15, '¿Cuántas patas tiene un perro?', 1 + i % 9,"
            " i % 3 = 0 FROM n");
    db.exec("COMMIT");
  }
  const auto then = std::chrono::system_clock::now() - std::chrono::minutes(1);
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(then.time_since_epoch()).count();
  const timespec times[2] = {{0, UTIME_OMIT}, {ns / 1'000'000'000, ns % 1'000'000'000}};
  utimensat(AT_FDCWD, database.c_str(), times, 0);
}

constexpr const char* kShown = "First frame shown";

void BM_FirstWindowFrame(benchmark::State& state) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    state.SkipWithError("no display: run under xvfb-run");
    return;
  }
  for (auto _ : state) {
    TempFolder work;
    const auto data = work.path() / "data";
    const auto windowArgs = [&] {
      return std::vector<std::string>{"--data-dir", data.string(), "--tuio-port", std::to_string(freePort()),
                                      "--mute",     "--seconds",   "0.1"};
    };
    // The folder made by a first start, then the answers; the game's next start is
    // its first on the changed file (it checks it) and is not counted either.
    timeProgram(windowArgs(), kShown);
    addAnswers(data / "Mesarion.db", kYearsOfAnswers);
    timeProgram(windowArgs(), kShown);
    const std::vector<std::string> peer = {PEER_BINARY, MESARION_BUILD_ASSETS, "10", "--first-frame"};
    timeCommand(peer, kShown);

    std::vector<double> ours;
    std::vector<double> plain;
    int failures = 0;
    for (int i = 0; i < kRuns; ++i) {
      const Run game = timeProgram(windowArgs(), kShown);
      const Run window = timeCommand(peer, kShown);
      if (game.status != 0 || game.toMarkMs < 0 || window.status != 0 || window.toMarkMs < 0) {
        ++failures;
        continue;
      }
      ours.push_back(game.toMarkMs);
      plain.push_back(window.toMarkMs);
    }
    if (ours.empty()) {
      state.SkipWithError("no run of mesarion or of the plain window showed a frame");
      return;
    }
    const Percentiles a = percentiles(ours);
    const Percentiles b = percentiles(plain);
    char text[512];
    std::snprintf(text, sizeof text,
                  "Start-up to the window's first frame, %d answers in the database: median %.1f ms (min %.1f, max "
                  "%.1f of %zu runs); plain SDL2 window: median %.1f ms (min %.1f, max %.1f); ours / plain %.2f; %d "
                  "runs failed",
                  kYearsOfAnswers, a.p50, *std::min_element(ours.begin(), ours.end()), a.max, a.count, b.p50,
                  *std::min_element(plain.begin(), plain.end()), b.max, a.p50 / b.p50, failures);
    report(text);
    state.counters["first_frame_median_ms"] = a.p50;
    state.counters["plain_window_median_ms"] = b.p50;
    state.counters["ours_per_plain"] = a.p50 / b.p50;
    if (failures > 0) state.SkipWithError("a run failed");
  }
}

enum class Mode { FirstFrameDrawn, Headless };

void BM_StartUp(benchmark::State& state, Mode mode, bool freshData, int answers = 0) {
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
      if (i < 0 && answers > 0) {
        // The game's first start on the file another program changed checks it: not counted either.
        addAnswers(data / "Mesarion.db", answers);
        args[3] = std::to_string(freePort());
        timeProgram(args, mark);
      }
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
                    "Start-up to the first frame drawn and saved (%s data folder%s): median %.1f ms (min %.1f of %zu "
                    "runs, max %.1f); to the exit: median %.1f ms; %d runs failed",
                    freshData ? "fresh" : "existing", answers > 0 ? ", a million answers" : "", first.p50,
                    *std::min_element(toMark.begin(), toMark.end()), first.count, first.max, exit.p50, failures);
      state.counters["first_frame_median_ms"] = first.p50;
    } else {
      std::snprintf(text, sizeof text,
                    "Headless start-up, one frame, to the exit (%s data folder%s): median %.1f ms (max %.1f of %zu "
                    "runs); %d runs failed",
                    freshData ? "fresh" : "existing", answers > 0 ? ", a million answers" : "", exit.p50, exit.max,
                    exit.count, failures);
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
constexpr int kSayRuns = 20;
constexpr const char* kLine = "¿Cuántas patas tiene un perro?";

void BM_SayToFile(benchmark::State& state) {
  for (auto _ : state) {
    TempFolder work;
    const std::string ours = (work.path() / "ours.wav").string();
    const std::string theirs = (work.path() / "espeak.wav").string();
    const std::vector<std::string> game = {gameBinary(),        "--say", kLine, "--wav", ours, "--data-dir",
                                           work.path().string()};
    const std::vector<std::string> espeak = {"/usr/bin/espeak-ng", "-v", "es", "-w", theirs, kLine};
    if (timeCommand(espeak, "").status != 0) {
      state.SkipWithError("espeak-ng cannot run: install the espeak-ng package");
      return;
    }
    timeCommand(game, "");
    std::vector<double> a;
    std::vector<double> b;
    int failures = 0;
    for (int i = 0; i < kSayRuns; ++i) {
      const Run x = timeCommand(game, "");
      const Run y = timeCommand(espeak, "");
      if (x.status != 0 || y.status != 0) ++failures;
      a.push_back(x.toExitMs);
      b.push_back(y.toExitMs);
    }
    const Percentiles pa = percentiles(a);
    const Percentiles pb = percentiles(b);
    char text[512];
    std::snprintf(text, sizeof text,
                  "mesarion --say --wav, start to exit: median %.1f ms (max %.1f of %zu runs); espeak-ng -w: median "
                  "%.1f ms (max %.1f); ours / espeak-ng %.2f; %d runs failed",
                  pa.p50, pa.max, pa.count, pb.p50, pb.max, pa.p50 / pb.p50, failures);
    report(text);
    state.counters["say_median_ms"] = pa.p50;
    state.counters["espeak_median_ms"] = pb.p50;
    state.counters["ours_per_espeak"] = pa.p50 / pb.p50;
    if (failures > 0) state.SkipWithError("a run failed");
  }
}
BENCHMARK(BM_SayToFile)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_StartUp, first_frame_million_answers, Mode::FirstFrameDrawn, false, kYearsOfAnswers)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstWindowFrame)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartUp, headless_fresh_data, Mode::Headless, true)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartUp, headless_existing_data, Mode::Headless, false)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartUp, headless_million_answers, Mode::Headless, false, kYearsOfAnswers)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mesarion::bench

BENCHMARK_MAIN();
