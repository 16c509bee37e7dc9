// What the SDL back end's parts share: the canvas size in whole pixels, SDL's
// objects owned by unique pointers, canvas coordinates made whole, and a failing
// SDL call turned into an SdlError. Main thread only.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/Engine.h"
#include "engine/Math.h"
#include "engine/sdl/Renderer.h"

namespace mesarion::engine::sdl {

constexpr int kCanvasW = static_cast<int>(Engine::kCanvasWidth);
constexpr int kCanvasH = static_cast<int>(Engine::kCanvasHeight);

// Canvas coordinates as whole pixels. A figure's place comes from a tracker's
// datagram through the scene, so a value far off the canvas, or not a number at
// all, must still become an int without overflow: far values stop at a bound well
// past any canvas (and exact as a float), and what is not a number is 0.
inline int toPixels(float v) {
  constexpr float kFarthest = 1 << 24;
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(v, -kFarthest, kFarthest));
}

[[noreturn]] inline void sdlFail(const char* call) { throw SdlError(call, SDL_GetError()); }

template <class T, void (*Free)(T*)>
struct SdlDeleter {
  void operator()(T* p) const {
    if (p != nullptr) Free(p);
  }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SdlDeleter<SDL_Surface, SDL_FreeSurface>>;
using TexturePtr = std::unique_ptr<SDL_Texture, SdlDeleter<SDL_Texture, SDL_DestroyTexture>>;
using RendererPtr = std::unique_ptr<SDL_Renderer, SdlDeleter<SDL_Renderer, SDL_DestroyRenderer>>;
using WindowPtr = std::unique_ptr<SDL_Window, SdlDeleter<SDL_Window, SDL_DestroyWindow>>;
using FontPtr = std::unique_ptr<TTF_Font, SdlDeleter<TTF_Font, TTF_CloseFont>>;

}  // namespace mesarion::engine::sdl
