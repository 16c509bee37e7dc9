#include "engine/sdl/TextCache.h"

#include <fontconfig/fontconfig.h>

#include <filesystem>

#include "common/Log.h"
#include "engine/sdl/CacheTrim.h"

namespace mesarion::engine::sdl {

namespace {

// A text too tall for its box is set smaller, but never below this size.
constexpr int kMinFittedTextSize = 12;

// The text font is the system's DejaVu Sans, found through fontconfig.
std::string findFont(bool bold) {
  std::string path;
  if (FcInit() == FcTrue) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(bold ? "DejaVu Sans:bold" : "DejaVu Sans"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* file = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      path = reinterpret_cast<const char*>(file);
    }
    if (match != nullptr) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
  }
  std::error_code ec;
  if (path.empty() || !std::filesystem::exists(path, ec)) {
    path = bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
                : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  }
  return path;
}

}  // namespace

void TextCache::findFonts() {
  regularFont_ = findFont(false);
  boldFont_ = findFont(true);
}

TTF_Font* TextCache::font(int size, bool bold) {
  auto key = std::make_pair(size, bold);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second.get();
  const std::string& file = bold ? boldFont_ : regularFont_;
  FontPtr f(TTF_OpenFont(file.c_str(), size));
  if (!f && !warnedFont_) {
    warnedFont_ = true;
    log::error("Cannot open the font " + file + ": " + TTF_GetError());
  }
  TTF_Font* raw = f.get();
  fonts_.emplace(key, std::move(f));
  return raw;
}

const TextTexture* TextCache::text(const std::string& s, int size, bool bold, Color c, int wrap, TextAlign align,
                                   int boxHeight) {
  const std::uint32_t rgba = (std::uint32_t{c.r} << 24) | (std::uint32_t{c.g} << 16) | (std::uint32_t{c.b} << 8) | c.a;
  const int layout = wrap * 4 + static_cast<int>(align);
  if (auto it = texts_.find(std::forward_as_tuple(s, size, bold, rgba, layout, boxHeight)); it != texts_.end()) {
    it->second.lastUsed = frame_;
    return &it->second;
  }
  if (s.empty()) return nullptr;
  SurfacePtr surface;
  int fitted = size;
  while (fitted >= 1) {
    surface = render(s, fitted, bold, c, wrap, align);
    const bool fits = (boxHeight <= 0 || surface == nullptr || surface->h <= boxHeight) &&
                      (wrap <= 0 || widestWord(s, fitted, bold) <= wrap);
    if (!surface || fits || fitted <= kMinFittedTextSize) break;
    fitted = std::max(kMinFittedTextSize, fitted * 9 / 10);
  }
  if (!surface) return nullptr;
  TextTexture made;
  made.texture.reset(SDL_CreateTextureFromSurface(renderer_, surface.get()));
  made.extent = {static_cast<float>(surface->w), static_cast<float>(surface->h)};
  made.fontSize = fitted;
  made.bytes = static_cast<std::size_t>(surface->w) * static_cast<std::size_t>(surface->h) * kBytesPerPixel;
  made.lastUsed = frame_;
  bytes_ += made.bytes;
  return &texts_.emplace(std::make_tuple(s, size, bold, rgba, layout, boxHeight), std::move(made)).first->second;
}

bool TextCache::endFrame() {
  const std::uint64_t ended = frame_++;
  return trimLeastRecentlyUsed(texts_, bytes_, kMaxCachedTexts, kMaxCachedTextBytes, ended);
}

// The width of the text's widest word: SDL breaks a word wider than the box
// inside it, which cuts a name in two, so such a text is set smaller instead.
int TextCache::widestWord(const std::string& s, int size, bool bold) {
  TTF_Font* f = font(size, bold);
  if (f == nullptr) return 0;
  int widest = 0;
  for (std::size_t start = 0; start < s.size();) {
    const std::size_t end = std::min(s.find_first_of(" \n", start), s.size());
    if (end > start) {
      int w = 0;
      int h = 0;
      if (TTF_SizeUTF8(f, s.substr(start, end - start).c_str(), &w, &h) == 0) widest = std::max(widest, w);
    }
    start = end + 1;
  }
  return widest;
}

SurfacePtr TextCache::render(const std::string& s, int size, bool bold, Color c, int wrap, TextAlign align) {
  TTF_Font* f = font(size, bold);
  if (f == nullptr) return {};
  const SDL_Color colour{c.r, c.g, c.b, c.a};
  if (wrap <= 0) return SurfacePtr(TTF_RenderUTF8_Blended(f, s.c_str(), colour));
  // Each wrapped line is placed as the whole text is: a centred label keeps every line centred.
  TTF_SetFontWrappedAlign(f, align == TextAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                             : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                         : TTF_WRAPPED_ALIGN_LEFT);
  return SurfacePtr(TTF_RenderUTF8_Blended_Wrapped(f, s.c_str(), colour, static_cast<Uint32>(wrap)));
}

}  // namespace mesarion::engine::sdl
