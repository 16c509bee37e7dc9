// The first frames of every scene on its first visit, drawn off-screen at 1280x720
// by a renderer that has drawn nothing yet: with the scene's pictures and texts made
// while it loads (Renderer::prepare, as the game does), and without (each made by
// the frame that first draws it). For each scene: the time prepare takes, and the
// longest drawn frame (drawing and sending to the canvas, without the updates) in
// its first three seconds; then a second visit with the renderer's textures kept.
// A third way has every scene's pictures made ahead (as the game does in the time
// its frames leave over) before the first visit, which then only prepares its texts.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "engine/sdl/Renderer.h"

namespace mesarion::bench {
namespace {

constexpr int kFramesWatched = 180;
const char* const kSceneNames[kSceneCount] = {"menu", "mapa", "avatar", "ejercicio", "tienda", "reinicio"};

struct Visit {
  double prepareMs = 0;
  double longestFrameMs = 0;
  double firstFrameMs = 0;
};

// The scene's first frames; `renderer` may have drawn other scenes before.
Visit visit(Game& game, engine::Renderer& renderer, bool prepare) {
  Visit v;
  if (prepare) {
    const auto start = Clock::now();
    renderer.prepare(*game.engine().scene());
    v.prepareMs = millisecondsBetween(start, Clock::now());
  }
  for (int f = 0; f < kFramesWatched; ++f) {
    game.tick();
    const auto start = Clock::now();
    renderer.drawScene(*game.engine().scene());
    renderer.present();
    const double ms = millisecondsBetween(start, Clock::now());
    if (f == 0) v.firstFrameMs = ms;
    v.longestFrameMs = std::max(v.longestFrameMs, ms);
  }
  return v;
}

void BM_FirstVisit(benchmark::State& state) {
  const bool prepare = state.range(0) != 0;
  const bool ahead = state.range(0) == 2;
  std::vector<Visit> first(kSceneCount);
  std::vector<Visit> second(kSceneCount);
  for (auto _ : state) {
    for (int s = 0; s < kSceneCount; ++s) {
      engine::Renderer renderer(MESARION_BUILD_ASSETS, engine::Renderer::Options{});
      {
        Game game(s);
        if (ahead) {
          for (int other = 0; other < kSceneCount; ++other) {
            renderer.queuePictures(*game.engine().buildScene(other));
          }
          renderer.prepareQueued(std::chrono::seconds(60));
        }
        first[static_cast<std::size_t>(s)] = visit(game, renderer, prepare);
      }
      Game again(s);
      second[static_cast<std::size_t>(s)] = visit(again, renderer, prepare);
    }
  }
  double worst = 0;
  double worstPrepare = 0;
  report(ahead     ? "First visits, the pictures made ahead, the scene prepared while it loads (ms):"
         : prepare ? "First visits, the scene prepared while it loads (ms):"
                   : "First visits, pictures and texts made by the frame that draws them (ms):");
  for (int s = 0; s < kSceneCount; ++s) {
    const Visit& a = first[static_cast<std::size_t>(s)];
    const Visit& b = second[static_cast<std::size_t>(s)];
    char line[256];
    std::snprintf(line, sizeof line,
                  "  %-10s prepare %7.2f  first frame %6.2f  longest frame %6.2f  | second visit: prepare %6.2f  "
                  "longest frame %6.2f",
                  kSceneNames[s], a.prepareMs, a.firstFrameMs, a.longestFrameMs, b.prepareMs, b.longestFrameMs);
    report(line);
    worst = std::max({worst, a.longestFrameMs, b.longestFrameMs});
    worstPrepare = std::max({worstPrepare, a.prepareMs, b.prepareMs});
    state.counters[std::string(kSceneNames[s]) + "_longest_ms"] = a.longestFrameMs;
  }
  state.counters["worst_frame_ms"] = worst;
  state.counters["worst_prepare_ms"] = worstPrepare;
}
BENCHMARK(BM_FirstVisit)->Arg(2)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mesarion::bench

BENCHMARK_MAIN();
