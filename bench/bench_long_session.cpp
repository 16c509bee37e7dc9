// A school day on one machine, faster than real time: eight hours of 60 Hz
// frames of nine moving markers (real bundles from the tracker's encoder,
// decoded and handled by the client as the receive thread would) with the
// engine ticking every frame, 2,000 scene changes through every real scene (the
// figures' controllers connecting each time) and a frame drawn off-screen once a
// second. Resident size and open descriptors after warm-up and at the end.
// Also one hour of the exercise scene with the markers moving and nothing else:
// the resident size after the first minute and at the end.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "engine/sdl/Renderer.h"

namespace mesarion::bench {
namespace {

constexpr std::int64_t kFramesPerMinute = 60 * 60;
constexpr std::int64_t kSessionFrames = 8 * 60 * kFramesPerMinute;
constexpr std::int64_t kSceneChanges = 2000;
constexpr std::int64_t kFramesPerScene = kSessionFrames / kSceneChanges;
// Warm-up: every scene loaded a few times over, and the caches filled.
constexpr std::int64_t kWarmUpFrames = 5 * kFramesPerMinute;
constexpr std::int64_t kSampleEvery = 30 * kFramesPerMinute;
// A child lifts each figure and puts it down again every ten seconds.
constexpr std::int64_t kReplaceEvery = 600;

struct Sample {
  std::int64_t frame;
  long rssKiB;
  long heapKiB;
  long fds;
};

std::string minutes(std::int64_t frame) { return std::to_string(frame / kFramesPerMinute) + " min"; }

void BM_EightHourSession(benchmark::State& state) {
  for (auto _ : state) {
    Game game(kMenu);
    engine::Renderer renderer(MESARION_BUILD_ASSETS, engine::Renderer::Options{});
    MovingMarkers markers(kReplaceEvery);
    const auto begin = Clock::now();
    std::vector<Sample> samples;
    std::int64_t changes = 0;
    std::int64_t unexpectedScenes = 0;
    int expected = kMenu;
    Sample warm{};
    long rssMax = 0;
    long fdsMax = 0;
    for (std::int64_t f = 1; f <= kSessionFrames; ++f) {
      game.feed(markers.frame(f));
      game.tick();
      if (game.engine().sceneIndex() != expected) ++unexpectedScenes;
      if (f % 60 == 0) {
        renderer.drawScene(*game.engine().scene());
        renderer.present();
      }
      if (f % kFramesPerScene == 0) {
        expected = static_cast<int>((changes + 1) % kSceneCount);
        game.loadScene(expected);
        ++changes;
      }
      if (f == kWarmUpFrames || f % kSampleEvery == 0) {
        const Sample s{f, residentKiB(), heapInUseKiB(), openFds()};
        if (f == kWarmUpFrames) warm = s;
        samples.push_back(s);
      }
      if (f >= kWarmUpFrames && f % kFramesPerMinute == 0) {
        rssMax = std::max(rssMax, residentKiB());
        fdsMax = std::max(fdsMax, openFds());
      }
    }
    const Sample end = samples.back();
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();

    std::string curve;
    for (const Sample& s : samples) {
      curve += "    " + minutes(s.frame) + ": " + std::to_string(s.rssKiB) + " KiB resident, " +
               std::to_string(s.heapKiB) + " KiB heap in use, " + std::to_string(s.fds) + " fds\n";
    }
    char text[1024];
    std::snprintf(text, sizeof text,
                  "Eight-hour session: %lld frames (%lld marker placements), %lld scene changes, %lld frames in a "
                  "scene the session did not load; %.1f s of wall time\n"
                  "  after warm-up (%s): %ld KiB resident, %ld KiB heap in use, %ld open fds\n"
                  "  at the end: %ld KiB resident (%+ld KiB), %ld KiB heap in use (%+ld KiB), %ld open fds (%+ld); "
                  "highest after warm-up %ld KiB, %ld fds\n"
                  "  every half hour (open fds differ by the scene running: those with the database hold it):",
                  static_cast<long long>(kSessionFrames),
                  static_cast<long long>(kFigures + kSessionFrames / kReplaceEvery * kFigures),
                  static_cast<long long>(changes), static_cast<long long>(unexpectedScenes), seconds,
                  minutes(warm.frame).c_str(), warm.rssKiB, warm.heapKiB, warm.fds, end.rssKiB,
                  end.rssKiB - warm.rssKiB, end.heapKiB, end.heapKiB - warm.heapKiB, end.fds, end.fds - warm.fds,
                  rssMax, fdsMax);
    report(text);
    report(curve);
    state.counters["rss_warm_KiB"] = static_cast<double>(warm.rssKiB);
    state.counters["rss_end_KiB"] = static_cast<double>(end.rssKiB);
    state.counters["fds_warm"] = static_cast<double>(warm.fds);
    state.counters["fds_end"] = static_cast<double>(end.fds);
    state.counters["scene_changes"] = static_cast<double>(changes);
  }
}
BENCHMARK(BM_EightHourSession)->Iterations(1)->Unit(benchmark::kSecond);

void BM_OneHourOfMarkers(benchmark::State& state) {
  for (auto _ : state) {
    Game game(kExercise);
    MovingMarkers markers;
    long firstMinute = 0;
    long heapFirstMinute = 0;
    long rssMax = 0;
    constexpr std::int64_t kFrames = 60 * kFramesPerMinute;
    for (std::int64_t f = 1; f <= kFrames; ++f) {
      game.feed(markers.frame(f));
      game.tick();
      if (f == kFramesPerMinute) {
        firstMinute = residentKiB();
        heapFirstMinute = heapInUseKiB();
      }
      if (f > kFramesPerMinute && f % kFramesPerMinute == 0) rssMax = std::max(rssMax, residentKiB());
    }
    const long end = residentKiB();
    char text[512];
    std::snprintf(
        text, sizeof text,
        "One hour of nine moving markers (exercise scene): %ld KiB resident after the first minute, "
        "%ld KiB at the end (%+ld KiB), highest %ld KiB; heap in use %ld -> %ld KiB: %s",
        firstMinute, end, end - firstMinute, rssMax, heapFirstMinute, heapInUseKiB(),
        std::abs(end - firstMinute) <= 1024 && rssMax - firstMinute <= 1024 ? "within 1 MiB" : "NOT within 1 MiB");
    report(text);
    state.counters["rss_1min_KiB"] = static_cast<double>(firstMinute);
    state.counters["rss_60min_KiB"] = static_cast<double>(end);
  }
}
BENCHMARK(BM_OneHourOfMarkers)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace mesarion::bench

BENCHMARK_MAIN();
