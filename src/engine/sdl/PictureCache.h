// The pictures of the art folder as textures, made once for each size they are
// drawn at (an SVG is rasterised at that size, so it stays sharp). A picture that
// cannot be read is logged once and kept as an empty texture. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "engine/sdl/SdlHandles.h"

namespace mesarion::engine::sdl {

struct PictureTexture {
  TexturePtr texture;
  bool opaque = false;  // every pixel fully opaque: drawn without blending
  // Its pixels' bytes, and the last frame that drew or made it.
  std::size_t bytes = 0;
  std::uint64_t lastUsed = 0;
};

class PictureCache {
 public:
  // A picture is made for every size it is drawn at, so one that changes size (grows,
  // shrinks, follows a window) leaves a texture at each. Every scene's pictures at
  // their sizes take about 15 MiB; past four times that, those drawn longest ago go.
  static constexpr std::size_t kMaxCachedPictures = 2048;
  static constexpr std::size_t kMaxCachedPictureBytes = std::size_t{64} << 20;

  // The folder the pictures are found in and the renderer their textures are made for.
  void attach(std::filesystem::path assets, SDL_Renderer* renderer);

  // Never nullptr; its texture is empty when the picture cannot be read.
  const PictureTexture* picture(const std::string& name, int w, int h);

  // Only between frames, as TextCache::endFrame.
  bool endFrame();
  std::size_t size() const { return pictures_.size(); }
  std::size_t bytes() const { return bytes_; }

 private:
  std::filesystem::path assets_;
  SDL_Renderer* renderer_ = nullptr;
  std::map<std::pair<std::string, std::pair<int, int>>, PictureTexture> pictures_;
  std::size_t bytes_ = 0;
  std::uint64_t frame_ = 1;
};

}  // namespace mesarion::engine::sdl
