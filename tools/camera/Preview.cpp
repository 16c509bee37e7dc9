#include "Preview.h"

#include <SDL.h>

#include <iostream>
#include <memory>

#include "camera/CameraSession.h"
#include "camera/PreviewPicture.h"

namespace mesarion::tools {

namespace {
constexpr std::chrono::milliseconds kFrameWait{100};
}

int preview(const camera::CaptureSource& source, const std::atomic<bool>& stop) {
  std::unique_ptr<camera::CameraSession> session;
  try {
    session = std::make_unique<camera::CameraSession>(source, nullptr);
  } catch (const std::exception& e) {
    std::cerr << "mesarion-camera: " << e.what() << "\n";
    return 1;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::cerr << "mesarion-camera: cannot open a window: " << SDL_GetError() << "\n";
    return 1;
  }
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int status = 0;
  int textureW = 0;
  int textureH = 0;
  try {
    while (!stop) {
      SDL_Event event;
      bool quit = false;
      while (SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_QUIT || (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE)) quit = true;
      }
      if (quit || session->ended()) break;
      if (!session->step(kFrameWait)) continue;
      const camera::GreyImage& frame = session->lastFrame();
      if (window == nullptr) {
        window = SDL_CreateWindow("mesarion-camera", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, frame.width,
                                  frame.height, SDL_WINDOW_RESIZABLE);
        renderer = window != nullptr ? SDL_CreateRenderer(window, -1, 0) : nullptr;
        if (renderer == nullptr) throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
      }
      if (texture == nullptr || textureW != frame.width || textureH != frame.height) {
        if (texture != nullptr) SDL_DestroyTexture(texture);
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, frame.width,
                                    frame.height);
        textureW = frame.width;
        textureH = frame.height;
        SDL_RenderSetLogicalSize(renderer, frame.width, frame.height);
      }
      const auto pixels = camera::previewPicture(frame, session->tracker(), session->status());
      SDL_UpdateTexture(texture, nullptr, pixels.data(), frame.width * 4);
      SDL_RenderClear(renderer);
      SDL_RenderCopy(renderer, texture, nullptr, nullptr);
      SDL_RenderPresent(renderer);
    }
  } catch (const std::exception& e) {
    std::cerr << "mesarion-camera: " << e.what() << "\n";
    status = 1;
  }
  if (texture != nullptr) SDL_DestroyTexture(texture);
  if (renderer != nullptr) SDL_DestroyRenderer(renderer);
  if (window != nullptr) SDL_DestroyWindow(window);
  SDL_Quit();
  return status;
}

}  // namespace mesarion::tools
