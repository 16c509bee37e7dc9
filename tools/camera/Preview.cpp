/*
 * Draws the frames of a capture session in an SDL window, with what the tracker found painted over
 * them. Each pass of the loop empties the event queue, asks the session for a step and, if that
 * gives a frame, turns it into pixels and presents them. The window, renderer and texture wait for
 * the first frame, because its size sets theirs. Exceptions caught while opening or drawing are
 * printed to stderr and give exit status 1.
 */
#include "Preview.h"

#include <SDL.h>

#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include "camera/CameraSession.h"
#include "camera/PreviewPicture.h"

namespace mesarion::tools {

namespace {

// The wait given to each step. Stop requests and window events are looked at between steps, so a
// longer wait makes closing slower.
constexpr std::chrono::milliseconds kFrameWait{100};

// SDL's handles, each freed by its own call.
using Window = std::unique_ptr<SDL_Window, decltype(&SDL_DestroyWindow)>;
using Renderer = std::unique_ptr<SDL_Renderer, decltype(&SDL_DestroyRenderer)>;
using Texture = std::unique_ptr<SDL_Texture, decltype(&SDL_DestroyTexture)>;

// SDL itself, started once and stopped after every handle above is gone.
struct SdlVideo {
  // When this throws, the destructor does not run, so SDL_Quit is paired only with a successful
  // start.
  SdlVideo() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
  }
  ~SdlVideo() { SDL_Quit(); }
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;
};

}  // namespace

int preview(const camera::CaptureSource& source, const std::atomic<bool>& stop) {
  std::unique_ptr<camera::CameraSession> session;
  try {
    session = std::make_unique<camera::CameraSession>(source, nullptr);
  } catch (const std::exception& e) {
    std::cerr << "mesarion-camera: " << e.what() << "\n";
    return 1;
  }
  try {
    // Declared before the handles so that it is destroyed after them: texture, renderer, window,
    // then SDL.
    const SdlVideo video;
    Window window(nullptr, SDL_DestroyWindow);
    Renderer renderer(nullptr, SDL_DestroyRenderer);
    Texture texture(nullptr, SDL_DestroyTexture);
    while (!stop) {
      SDL_Event event;
      bool quit = false;
      while (SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_QUIT || (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE)) quit = true;
      }
      if (quit || session->ended()) break;
      // Without a new frame there is nothing to draw, so go back to the events.
      if (!session->step(kFrameWait)) continue;
      const camera::GreyImage& frame = session->lastFrame();
      if (!window) {
        window.reset(SDL_CreateWindow("mesarion-camera", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, frame.width,
                                      frame.height, SDL_WINDOW_RESIZABLE));
        if (window) renderer.reset(SDL_CreateRenderer(window.get(), -1, 0));
        // A failed window leaves the renderer null too, so this one test covers both failures.
        if (!renderer) throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
      }
      int w = 0;
      int h = 0;
      if (texture) SDL_QueryTexture(texture.get(), nullptr, nullptr, &w, &h);
      // The upload below fills the whole texture, so its size must match the frame. A change from
      // 640x480 to 1280x720, say, makes a new one.
      if (!texture || w != frame.width || h != frame.height) {
        texture.reset(SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                        frame.width, frame.height));
        if (!texture) throw std::runtime_error(std::string("cannot show the picture: ") + SDL_GetError());
        // Drawing in frame coordinates lets SDL scale the picture to a resized window and keep its
        // proportions.
        SDL_RenderSetLogicalSize(renderer.get(), frame.width, frame.height);
      }
      const auto pixels = camera::previewPicture(frame, session->tracker(), session->status());
      // The last argument is the length of a row in bytes: ARGB8888 takes 4 bytes a pixel, so a
      // row of 640 pixels is 2560.
      SDL_UpdateTexture(texture.get(), nullptr, pixels.data(), frame.width * 4);
      SDL_RenderClear(renderer.get());
      SDL_RenderCopy(renderer.get(), texture.get(), nullptr, nullptr);
      SDL_RenderPresent(renderer.get());
    }
  } catch (const std::exception& e) {
    std::cerr << "mesarion-camera: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace mesarion::tools
