// The pictures of the art folder as textures, made once for each size they are
// drawn at (an SVG is rasterised at that size, so it stays sharp). A picture that
// cannot be read is logged once and kept as an empty texture. Main thread only.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "engine/sdl/SdlHandles.h"

namespace mesarion::engine::sdl {

struct PictureTexture {
  TexturePtr texture;
  bool opaque = false;  // every pixel fully opaque: drawn without blending
};

class PictureCache {
 public:
  // The folder the pictures are found in and the renderer their textures are made for.
  void attach(std::filesystem::path assets, SDL_Renderer* renderer);

  // Never nullptr; its texture is empty when the picture cannot be read.
  const PictureTexture* picture(const std::string& name, int w, int h);

 private:
  std::filesystem::path assets_;
  SDL_Renderer* renderer_ = nullptr;
  std::map<std::pair<std::string, std::pair<int, int>>, PictureTexture> pictures_;
};

}  // namespace mesarion::engine::sdl
