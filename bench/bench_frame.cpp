// One game frame in the exercise scene with nine figures moving: every script's
// update, the trigger pass, the delayed routines, and drawing off-screen at
// 1280x720 with the renderer. Time per frame and heap allocations per frame in
// steady state (the question asked, every figure on the table, no text changing),
// counted on the main thread by the replaced operator new. The markers' bundles
// are handled between frames, as the receive thread would, outside the timing
// and the count.
#include <benchmark/benchmark.h>

#include <cxxabi.h>

#include <map>
#include <string>
#include <typeinfo>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include "AllocationCounter.h"
#include "BenchSupport.h"
#include "engine/sdl/Renderer.h"
#include "engine/SceneLoader.h"
#include "engine/Script.h"
#include "engine/Widgets.h"
#include "game/GameController.h"

namespace mesarion::bench {
namespace {

// Past the spoken instruction and into the question, with every figure drawn
// once at many places, so the caches of pictures and texts are filled.
constexpr int kWarmUpFrames = 60 * 8;

class FrameRig {
 public:
  FrameRig() : renderer_(MESARION_BUILD_ASSETS, engine::Renderer::Options{}) {
    for (int i = 0; i < kWarmUpFrames; ++i) {
      input();
      game_.tick();
      renderer_.drawScene(*game_.engine().scene());
      renderer_.present();
    }
  }

  // The next frame's bundle, handled as the receive thread handles it.
  void input() { game_.feed(markers_.frame(frame_++)); }
  void tick() { game_.tick(); }
  // True when the frame was drawn (it differed from the one before).
  bool draw() {
    renderer_.drawScene(*game_.engine().scene());
    return renderer_.present();
  }

  // Steady state: the question is up and every figure follows its marker.
  std::string steadyStateProblem() {
    auto* gc = game::GameController::instance;
    if (gc == nullptr || gc->Pregunta.empty()) return "the question is not asked";
    for (int n = 1; n <= kFigures; ++n) {
      engine::SceneObject& f = game_.figure(n);
      const auto* image = f.getComponent<engine::Image>();
      if (image == nullptr || !image->enabled()) return "figure " + std::to_string(n) + " is hidden";
      const std::int64_t last = frame_ - 1;
      if (!near(f.worldPosition(), expectedWorld(MovingMarkers::x(n, last), MovingMarkers::y(n, last)))) {
        return "figure " + std::to_string(n) + " is not where its marker is";
      }
    }
    return {};
  }

  Game& game() { return game_; }

 private:
  Game game_;
  engine::Renderer renderer_;
  MovingMarkers markers_;
  std::int64_t frame_ = 0;
};

void BM_Frame(benchmark::State& state) {
  FrameRig rig;
  if (const auto problem = rig.steadyStateProblem(); !problem.empty()) {
    state.SkipWithError(problem.c_str());
    return;
  }
  AllocationCount total;
  std::uint64_t framesWithAllocations = 0;
  std::uint64_t frames = 0;
  std::vector<double> times;
  times.reserve(1 << 16);
  for (auto _ : state) {
    rig.input();
    const auto start = Clock::now();
    AllocationCount counted;
    {
      CountAllocations count;
      rig.tick();
      rig.draw();
      counted = count.read();
    }
    const auto end = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    times.push_back(millisecondsBetween(start, end));
    total += counted;
    framesWithAllocations += counted.allocations > 0 ? 1 : 0;
    ++frames;
  }
  const auto n = static_cast<double>(frames);
  state.counters["allocs_per_frame"] = static_cast<double>(total.allocations) / n;
  state.counters["bytes_per_frame"] = static_cast<double>(total.bytes) / n;
  state.counters["frames_allocating_%"] = 100.0 * static_cast<double>(framesWithAllocations) / n;
  const Percentiles p = percentiles(times);
  char text[256];
  std::snprintf(text, sizeof text,
                "Frame (updates, trigger pass, drawing at 1280x720), %llu frames back to back: mean %.3f ms, "
                "p50 %.3f ms, p99 %.3f ms, max %.3f ms; %.4f allocations a frame, %llu frames allocated",
                static_cast<unsigned long long>(frames), p.mean, p.p50, p.p99, p.max,
                static_cast<double>(total.allocations) / n, static_cast<unsigned long long>(framesWithAllocations));
  report(text);
  if (const auto problem = rig.steadyStateProblem(); !problem.empty()) state.SkipWithError(problem.c_str());
}
BENCHMARK(BM_Frame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3000);

// The same frame without drawing: what the headless game pays.
void BM_TickOnly(benchmark::State& state) {
  FrameRig rig;
  AllocationCount total;
  std::uint64_t frames = 0;
  for (auto _ : state) {
    rig.input();
    const auto start = Clock::now();
    {
      CountAllocations count;
      rig.tick();
      total += count.read();
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    ++frames;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(total.allocations) / static_cast<double>(frames);
}
BENCHMARK(BM_TickOnly)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The drawing alone, ours: the frame recorded and sent to the off-screen canvas.
void BM_DrawOurs(benchmark::State& state) {
  FrameRig rig;
  std::uint64_t frames = 0;
  std::uint64_t drawn = 0;
  for (auto _ : state) {
    rig.input();
    rig.tick();
    const auto start = Clock::now();
    drawn += rig.draw() ? 1 : 0;
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    ++frames;
  }
  state.counters["drawn_%"] = 100.0 * static_cast<double>(drawn) / static_cast<double>(frames);
}
BENCHMARK(BM_DrawOurs)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same pictures and texts at the same places, drawn as a plain SDL2 program
// draws a frame: clear, then every texture copied with SDL's default blending, on a
// software renderer of the same 1280x720 surface. Its textures are made once.
class PlainSdlFrame {
 public:
  PlainSdlFrame()
      : canvas_(SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ARGB8888)),
        renderer_(SDL_CreateSoftwareRenderer(canvas_)) {
    if (TTF_WasInit() == 0) TTF_Init();
  }
  ~PlainSdlFrame() {
    for (auto& [key, t] : pictures_) SDL_DestroyTexture(t);
    for (auto& [key, t] : texts_) SDL_DestroyTexture(t);
    for (auto& [key, f] : fonts_) TTF_CloseFont(f);
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(canvas_);
  }
  PlainSdlFrame(const PlainSdlFrame&) = delete;
  PlainSdlFrame& operator=(const PlainSdlFrame&) = delete;

  void draw(const engine::Scene& scene) {
    SDL_SetRenderDrawColor(renderer_, 245, 240, 230, 255);
    SDL_RenderClear(renderer_);
    for (const auto& root : scene.roots()) drawTree(*root);
  }

 private:
  void drawTree(const engine::SceneObject& o) {
    if (!o.shownSelf()) return;
    const engine::Rect world = o.worldRect();
    const SDL_FRect r{world.left, 720.0F - world.top, world.width(), world.height()};
    const double angle = -o.worldRotation().zDegrees();
    if (const auto* image = o.getComponent<engine::Image>(); image != nullptr && image->enabled()) {
      if (!image->picture.empty()) {
        if (SDL_Texture* t =
                picture(image->picture.name, static_cast<int>(std::lround(r.w)), static_cast<int>(std::lround(r.h)))) {
          SDL_SetTextureColorMod(t, image->color.r, image->color.g, image->color.b);
          SDL_SetTextureAlphaMod(t, image->color.a);
          SDL_RenderCopyExF(renderer_, t, nullptr, &r, angle, nullptr, SDL_FLIP_NONE);
        }
      } else if (image->solid) {
        SDL_SetRenderDrawColor(renderer_, image->color.r, image->color.g, image->color.b, image->color.a);
        SDL_RenderFillRectF(renderer_, &r);
      }
    }
    if (const auto* text = o.getComponent<engine::Text>();
        text != nullptr && text->enabled() && !text->text().empty()) {
      int tw = 0;
      int th = 0;
      if (SDL_Texture* t = this->text(*text, std::max(1, static_cast<int>(r.w)))) {
        SDL_QueryTexture(t, nullptr, nullptr, &tw, &th);
        const SDL_FRect dst{r.x + (r.w - static_cast<float>(tw)) * 0.5F, r.y + (r.h - static_cast<float>(th)) * 0.5F,
                            static_cast<float>(tw), static_cast<float>(th)};
        SDL_RenderCopyExF(renderer_, t, nullptr, &dst, angle, nullptr, SDL_FLIP_NONE);
      }
    }
    for (const auto& child : o.children()) drawTree(*child);
  }

  SDL_Texture* picture(const std::string& name, int w, int h) {
    auto key = name + "@" + std::to_string(w) + "x" + std::to_string(h);
    if (auto it = pictures_.find(key); it != pictures_.end()) return it->second;
    SDL_Texture* t = nullptr;
    if (const auto file = engine::pictureFile(MESARION_BUILD_ASSETS, name)) {
      if (SDL_RWops* in = SDL_RWFromFile(file->c_str(), "rb")) {
        if (SDL_Surface* s = IMG_LoadSizedSVG_RW(in, std::max(w, 1), std::max(h, 1))) {
          t = SDL_CreateTextureFromSurface(renderer_, s);
          SDL_FreeSurface(s);
        }
        SDL_RWclose(in);
      }
    }
    pictures_.emplace(key, t);
    return t;
  }

  SDL_Texture* text(const engine::Text& text, int wrap) {
    auto key = text.text() + "@" + std::to_string(text.fontSize) + (text.bold ? "b" : "") + std::to_string(wrap);
    if (auto it = texts_.find(key); it != texts_.end()) return it->second;
    auto& font = fonts_[{text.fontSize, text.bold}];
    if (font == nullptr) {
      font = TTF_OpenFont(text.bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
                                    : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                          text.fontSize);
    }
    SDL_Texture* t = nullptr;
    if (font != nullptr) {
      const SDL_Color c{text.color.r, text.color.g, text.color.b, text.color.a};
      if (SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, text.text().c_str(), c, static_cast<Uint32>(wrap))) {
        t = SDL_CreateTextureFromSurface(renderer_, s);
        SDL_FreeSurface(s);
      }
    }
    texts_.emplace(key, t);
    return t;
  }

  SDL_Surface* canvas_;
  SDL_Renderer* renderer_;
  std::map<std::string, SDL_Texture*> pictures_;
  std::map<std::string, SDL_Texture*> texts_;
  std::map<std::pair<int, bool>, TTF_Font*> fonts_;
};

void BM_DrawPlainSdl(benchmark::State& state) {
  FrameRig rig;
  PlainSdlFrame plain;
  for (int i = 0; i < 60; ++i) plain.draw(*rig.game().engine().scene());
  for (auto _ : state) {
    rig.input();
    rig.tick();
    const auto start = Clock::now();
    plain.draw(*rig.game().engine().scene());
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  state.counters["drawn_%"] = 100.0;  // every frame, as a plain program draws
}
BENCHMARK(BM_DrawPlainSdl)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The receive thread's path for one bundle of nine moving markers, in steady state:
// decoding, the client's frame and the manager's copies; the bundles are made
// beforehand, so that only the receiving side is counted. Also decoding alone.
void BM_ReceivePathAllocations(benchmark::State& state) {
  Game game;
  MovingMarkers markers;
  constexpr int kBundles = 600;
  std::vector<std::vector<std::uint8_t>> bundles;
  for (int f = 0; f < kBundles; ++f) bundles.push_back(markers.frame(f));
  // Past the first 128 updates, when every path has reached its full length.
  for (int f = 0; f < 300; ++f) game.feed(bundles[static_cast<std::size_t>(f)]);
  AllocationCount whole;
  AllocationCount decode;
  std::uint64_t n = 0;
  std::size_t next = 300;
  for (auto _ : state) {
    const auto& bytes = bundles[next];
    next = next + 1 < bundles.size() ? next + 1 : 0;
    {
      CountAllocations count;
      benchmark::DoNotOptimize(osc::OSCPacket::Unpack(osc::ByteSpan(bytes.data(), bytes.size())));
      decode += count.read();
    }
    {
      CountAllocations count;
      game.feed(bytes);
      whole += count.read();
    }
    ++n;
  }
  const auto frames = static_cast<double>(n);
  state.counters["allocs_per_bundle"] = static_cast<double>(whole.allocations) / frames;
  state.counters["bytes_per_bundle"] = static_cast<double>(whole.bytes) / frames;
  state.counters["decode_allocs_per_bundle"] = static_cast<double>(decode.allocations) / frames;
  char text[200];
  std::snprintf(text, sizeof text,
                "Receive path, per bundle of nine moving markers: %.3f allocations (%.1f bytes); decoding alone %.3f",
                static_cast<double>(whole.allocations) / frames, static_cast<double>(whole.bytes) / frames,
                static_cast<double>(decode.allocations) / frames);
  report(text);
}
BENCHMARK(BM_ReceivePathAllocations)->Iterations(3000);

std::string typeName(const engine::Script& s) {
  const char* mangled = typeid(s).name();
  int status = 0;
  char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && plain != nullptr ? plain : mangled;
  std::free(plain);  // NOLINT: __cxa_demangle hands back malloc'd text
  if (const auto colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
  return name;
}

// Where a frame's allocations come from: the engine's own steps, each kind of
// script's update, the trigger pass, drawing; and, for comparison, what the
// input side allocates per bundle (on the receive thread in the game, so not in
// the frame). Also how many frames changed a text.
void BM_FrameAllocationSources(benchmark::State& state) {
  FrameRig rig;
  engine::Scene& scene = *rig.game().engine().scene();
  std::map<std::string, AllocationCount> sources;
  auto add = [&](const std::string& source, const AllocationCount& c) { sources[source] += c; };
  // Names, made outside any count.
  std::map<const engine::Script*, std::string> names;
  for (engine::Script* s : scene.scripts()) names.emplace(s, typeName(*s));
  auto texts = [&] {
    std::string all;
    scene.forEachObject([&](engine::SceneObject& o) {
      if (const auto* t = o.getComponent<engine::Text>()) all += t->text() + '\n';
    });
    return all;
  };
  std::string lastTexts = texts();
  std::uint64_t frames = 0;
  std::uint64_t textChanges = 0;
  std::vector<engine::Script*> scripts;
  for (auto _ : state) {
    {
      // The input side, as the receive thread would run it.
      CountAllocations count;
      rig.input();
      add("input: decode + client + manager, per bundle (receive thread)", count.read());
    }
    // Engine::tick's steps, one by one, as it takes them.
    {
      CountAllocations count;
      scene.advanceTime(kFrameSeconds);
      scene.startPendingScripts();
      scene.collectScripts(scripts);
      add("engine: script snapshot", count.read());
    }
    for (engine::Script* s : scripts) {
      if (!s->enabled() || !s->sceneObject().shownOnScreen()) continue;
      CountAllocations count;
      s->update(kFrameSeconds);
      add("update: " + names[s], count.read());
    }
    {
      CountAllocations count;
      scene.runTriggerPass();
      add("trigger pass", count.read());
    }
    {
      CountAllocations count;
      scene.runDueRoutines();
      add("delayed routines", count.read());
    }
    {
      CountAllocations count;
      rig.draw();
      add("renderer: drawScene", count.read());
    }
    const std::string now = texts();
    if (now != lastTexts) ++textChanges;
    lastTexts = now;
    ++frames;
  }
  const auto n = static_cast<double>(frames);
  report("Allocations per frame by source (" + std::to_string(frames) + " frames, " + std::to_string(textChanges) +
         " with a text change):");
  for (const auto& [source, c] : sources) {
    char line[256];
    std::snprintf(line, sizeof line, "  %-66s %8.2f allocs %10.1f bytes", source.c_str(),
                  static_cast<double>(c.allocations) / n, static_cast<double>(c.bytes) / n);
    report(line);
    state.counters[source.substr(0, source.find(' '))] += static_cast<double>(c.allocations) / n;
  }
  state.counters["text_changes"] = static_cast<double>(textChanges);
}
BENCHMARK(BM_FrameAllocationSources)->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mesarion::bench

BENCHMARK_MAIN();
