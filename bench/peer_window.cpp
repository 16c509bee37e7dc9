// The plain SDL2 window the live game is measured beside: the same window, renderer
// and frame pacing as the game (1280x720 canvas, vsync, 60 frames a second slept
// to), drawing an exercise-like picture every frame the way a straightforward SDL2
// program does: clear, the full-screen background and a dozen pictures and a text
// copied with SDL's default blending, one figure moving, then present.
//   bench_peer_window ASSETS_DIR SECONDS [--first-frame]
// With --first-frame it says "First frame shown" on standard error once its first
// frame is presented and ends there: the start-up the game's is measured beside.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// A picture and where it is drawn, in the renderer's 1280x720 logical units. A null texture marks
// a picture that failed to load; the frame loop skips it.
struct Sprite {
  SDL_Texture* texture = nullptr;
  SDL_FRect at{};
};

// Rasterises the SVG at w by h pixels, then copies it into a texture. The loader leaves the stream
// open, so it is closed here even when decoding fails, and the surface can go once the texture
// holds its own pixels. Returns null on failure.
SDL_Texture* load(SDL_Renderer* renderer, const std::string& file, int w, int h) {
  SDL_RWops* in = SDL_RWFromFile(file.c_str(), "rb");
  if (in == nullptr) return nullptr;
  SDL_Surface* surface = IMG_LoadSizedSVG_RW(in, w, h);
  SDL_RWclose(in);
  if (surface == nullptr) return nullptr;
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
  SDL_FreeSurface(surface);
  return texture;
}

}  // namespace

int main(int argc, char** argv) {
  const bool firstFrameOnly = argc == 4 && std::string(argv[3]) == "--first-frame";
  if (argc != 3 && !firstFrameOnly) {
    std::fprintf(stderr, "usage: bench_peer_window ASSETS_DIR SECONDS [--first-frame]\n");
    return 2;
  }
  const std::string art = std::string(argv[1]) + "/art/";
  const double seconds = std::atof(argv[2]);
  if (SDL_Init(SDL_INIT_VIDEO) != 0 || TTF_Init() != 0) {
    std::fprintf(stderr, "bench_peer_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("peer", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window == nullptr) {
    std::fprintf(stderr, "bench_peer_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_RenderSetLogicalSize(renderer, 1280, 720);
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);

  std::vector<Sprite> sprites;
  sprites.push_back({load(renderer, art + "fondo.svg", 1280, 720), {0, 0, 1280, 720}});
  sprites.push_back({load(renderer, art + "circulo.svg", 300, 300), {490, 260, 300, 300}});
  for (int i = 0; i < 9; ++i) {
    const std::string name = "figura-" + std::to_string(i + 1) + ".svg";
    sprites.push_back({load(renderer, art + name, 80, 80), {1200.0F, 20.0F + 78.0F * static_cast<float>(i), 60, 60}});
  }
  sprites.push_back({load(renderer, art + "corazon.svg", 60, 60), {40, 30, 60, 60}});
  TTF_Font* font = TTF_OpenFont("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 48);
  if (font != nullptr) {
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, "¿Cuántas estrellas ves?", SDL_Color{60, 60, 90, 255});
    if (s != nullptr) {
      sprites.push_back(
          {SDL_CreateTextureFromSurface(renderer, s),
           {640.0F - static_cast<float>(s->w) / 2, 120, static_cast<float>(s->w), static_cast<float>(s->h)}});
      SDL_FreeSurface(s);
    }
  }
  Sprite moving{load(renderer, art + "figura-2.svg", 110, 110), {0, 0, 110, 110}};

  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60));
  const auto start = Clock::now();
  auto next = start;
  for (long frame = 0;; ++frame) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
      if (event.type == SDL_QUIT) return 0;
    }
    if (std::chrono::duration<double>(Clock::now() - start).count() >= seconds) break;
    SDL_SetRenderDrawColor(renderer, 245, 240, 230, 255);
    SDL_RenderClear(renderer);
    for (const Sprite& s : sprites) {
      if (s.texture != nullptr) SDL_RenderCopyF(renderer, s.texture, nullptr, &s.at);
    }
    const float t = static_cast<float>(frame) / 60.0F;
    moving.at.x = 585 + 200 * std::cos(t);
    moving.at.y = 305 + 150 * std::sin(t);
    if (moving.texture != nullptr) SDL_RenderCopyF(renderer, moving.texture, nullptr, &moving.at);
    SDL_RenderPresent(renderer);
    if (firstFrameOnly) {
      std::fprintf(stderr, "First frame shown\n");
      break;
    }
    next += period;
    const auto now = Clock::now();
    if (next > now)
      std::this_thread::sleep_until(next);
    else if (now - next > period * 5)
      next = now;
  }
  SDL_Quit();
  return 0;
}
