#include "engine/sdl/PictureCache.h"

#include <SDL_image.h>

#include "common/Log.h"
#include "engine/sdl/CacheTrim.h"
#include "engine/SceneLoader.h"

namespace mesarion::engine::sdl {

namespace {

// True when every pixel of the surface is fully opaque.
bool isOpaque(SDL_Surface& surface) {
  if (surface.format->Amask == 0) return true;
  SurfacePtr argb(SDL_ConvertSurfaceFormat(&surface, SDL_PIXELFORMAT_ARGB8888, 0));
  if (!argb || SDL_LockSurface(argb.get()) != 0) return false;
  bool opaque = true;
  for (int y = 0; y < argb->h && opaque; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
    for (int x = 0; x < argb->w; ++x) {
      if ((row[x] >> 24) != 0xFF) {
        opaque = false;
        break;
      }
    }
  }
  SDL_UnlockSurface(argb.get());
  return opaque;
}

}  // namespace

void PictureCache::attach(std::filesystem::path assets, SDL_Renderer* renderer) {
  assets_ = std::move(assets);
  renderer_ = renderer;
}

const PictureTexture* PictureCache::picture(const std::string& name, int w, int h) {
  // Pictures are rasterised at the size they are drawn, so SVGs stay sharp.
  const int rw = std::clamp(w, 1, 2048);
  const int rh = std::clamp(h, 1, 2048);
  auto key = std::make_pair(name, std::make_pair(rw, rh));
  if (auto it = pictures_.find(key); it != pictures_.end()) {
    it->second.lastUsed = frame_;
    return &it->second;
  }
  SurfacePtr surface;
  const auto file = pictureFile(assets_, name);
  if (file && file->extension() == ".svg") {
    SDL_RWops* rw_ops = SDL_RWFromFile(file->c_str(), "rb");
    if (rw_ops != nullptr) {
      surface.reset(IMG_LoadSizedSVG_RW(rw_ops, rw, rh));
      SDL_RWclose(rw_ops);
    }
  } else if (file) {
    surface.reset(IMG_Load(file->c_str()));
  }
  PictureTexture made;
  if (surface) {
    made.texture.reset(SDL_CreateTextureFromSurface(renderer_, surface.get()));
    if (made.texture) SDL_SetTextureBlendMode(made.texture.get(), SDL_BLENDMODE_BLEND);
    made.opaque = isOpaque(*surface);
    made.bytes = static_cast<std::size_t>(surface->w) * static_cast<std::size_t>(surface->h) * kBytesPerPixel;
  } else {
    log::error("Cannot load the picture '" + name + "' from " + (assets_ / "art").string());
  }
  made.lastUsed = frame_;
  bytes_ += made.bytes;
  return &pictures_.emplace(std::move(key), std::move(made)).first->second;
}

bool PictureCache::endFrame() {
  const std::uint64_t ended = frame_++;
  return trimLeastRecentlyUsed(pictures_, bytes_, kMaxCachedPictures, kMaxCachedPictureBytes, ended);
}

}  // namespace mesarion::engine::sdl
