#include "engine/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/SceneLoader.h"

namespace mesarion::engine {

namespace fs = std::filesystem;

namespace {

constexpr int kCanvasW = static_cast<int>(Engine::kCanvasWidth);
constexpr int kCanvasH = static_cast<int>(Engine::kCanvasHeight);
// Text textures are kept while their text is unchanged; past this many the cache starts over.
constexpr std::size_t kMaxCachedTexts = 512;
constexpr int kRadialSegments = 120;
constexpr Color kBackground{245, 240, 230, 255};

[[noreturn]] void sdlFail(const char* call) {
  throw SdlError(call, SDL_GetError());
}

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
  if (path.empty() || !fs::exists(path, ec)) {
    path = bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
                : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  }
  return path;
}

// Keeps SDL's subsystems up while any renderer lives.
// Text and pictures need no display; only a window needs the video subsystem.
void initLibraries(bool window) {
  if (window && SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    sdlFail("SDL_InitSubSystem(video)");
  }
  if (TTF_WasInit() == 0 && TTF_Init() != 0) sdlFail("TTF_Init");
  IMG_Init(IMG_INIT_PNG);
}

}  // namespace

struct Renderer::Impl {
  fs::path assets;
  Options options;
  WindowPtr window;
  SurfacePtr canvas;  // off-screen target
  RendererPtr renderer;
  std::map<std::pair<std::string, std::pair<int, int>>, TexturePtr> pictures;
  // Looked up by a key of references (std::less<>), so a frame that draws the same
  // texts copies none of them.
  std::map<std::tuple<std::string, int, bool, std::uint32_t, int>, std::pair<TexturePtr, Vec2>, std::less<>> texts;
  std::map<std::pair<int, bool>, FontPtr> fonts;
  std::string regularFont;
  std::string boldFont;
  bool warnedFont = false;

  SDL_Texture* picture(const std::string& name, int w, int h) {
    // Pictures are rasterised at the size they are drawn, so SVGs stay sharp.
    const int rw = std::clamp(w, 1, 2048);
    const int rh = std::clamp(h, 1, 2048);
    auto key = std::make_pair(name, std::make_pair(rw, rh));
    if (auto it = pictures.find(key); it != pictures.end()) return it->second.get();
    SurfacePtr surface;
    const auto file = pictureFile(assets, name);
    if (file && file->extension() == ".svg") {
      SDL_RWops* rw_ops = SDL_RWFromFile(file->c_str(), "rb");
      if (rw_ops != nullptr) {
        surface.reset(IMG_LoadSizedSVG_RW(rw_ops, rw, rh));
        SDL_RWclose(rw_ops);
      }
    } else if (file) {
      surface.reset(IMG_Load(file->c_str()));
    }
    TexturePtr texture;
    if (surface) {
      texture.reset(SDL_CreateTextureFromSurface(renderer.get(), surface.get()));
      if (texture) SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    } else {
      log::error("Cannot load the picture '" + name + "' from " + (assets / "art").string());
    }
    SDL_Texture* raw = texture.get();
    pictures.emplace(std::move(key), std::move(texture));
    return raw;
  }

  TTF_Font* font(int size, bool bold) {
    auto key = std::make_pair(size, bold);
    if (auto it = fonts.find(key); it != fonts.end()) return it->second.get();
    const std::string& file = bold ? boldFont : regularFont;
    FontPtr f(TTF_OpenFont(file.c_str(), size));
    if (!f && !warnedFont) {
      warnedFont = true;
      log::error("Cannot open the font " + file + ": " + TTF_GetError());
    }
    TTF_Font* raw = f.get();
    fonts.emplace(key, std::move(f));
    return raw;
  }

  // The texture of a text, made once while the text stays the same.
  std::pair<SDL_Texture*, Vec2> text(const std::string& s, int size, bool bold, Color c, int wrap) {
    const std::uint32_t rgba = (std::uint32_t{c.r} << 24) | (std::uint32_t{c.g} << 16) |
                               (std::uint32_t{c.b} << 8) | c.a;
    if (auto it = texts.find(std::forward_as_tuple(s, size, bold, rgba, wrap)); it != texts.end()) {
      return {it->second.first.get(), it->second.second};
    }
    if (texts.size() >= kMaxCachedTexts) texts.clear();
    TTF_Font* f = font(size, bold);
    if (f == nullptr || s.empty()) return {nullptr, {}};
    const SDL_Color colour{c.r, c.g, c.b, c.a};
    SurfacePtr surface(wrap > 0 ? TTF_RenderUTF8_Blended_Wrapped(f, s.c_str(), colour, static_cast<Uint32>(wrap))
                                : TTF_RenderUTF8_Blended(f, s.c_str(), colour));
    if (!surface) return {nullptr, {}};
    TexturePtr texture(SDL_CreateTextureFromSurface(renderer.get(), surface.get()));
    const Vec2 extent{static_cast<float>(surface->w), static_cast<float>(surface->h)};
    SDL_Texture* raw = texture.get();
    texts.emplace(std::make_tuple(s, size, bold, rgba, wrap), std::make_pair(std::move(texture), extent));
    return {raw, extent};
  }

  void radial(SDL_Texture* texture, const SDL_FRect& r, float amount, Color tint) {
    // A fan from the top, clockwise, as far as the fill amount reaches.
    const float fill = std::clamp(amount, 0.0F, 1.0F);
    if (fill <= 0.0F) return;
    const int segments = std::max(1, static_cast<int>(std::ceil(kRadialSegments * fill)));
    const SDL_Color col{tint.r, tint.g, tint.b, tint.a};
    const float cx = r.x + r.w * 0.5F;
    const float cy = r.y + r.h * 0.5F;
    // Corners are reached by pushing the rim past the rectangle and clamping.
    auto rim = [&](float t) {
      const float a = -static_cast<float>(M_PI) * 0.5F + t * 2.0F * static_cast<float>(M_PI);
      float dx = std::cos(a);
      float dy = std::sin(a);
      const float k = 1.0F / std::max(std::abs(dx), std::abs(dy));
      dx *= k;
      dy *= k;
      SDL_Vertex v{};
      v.position = {cx + dx * r.w * 0.5F, cy + dy * r.h * 0.5F};
      v.color = col;
      v.tex_coord = {0.5F + dx * 0.5F, 0.5F + dy * 0.5F};
      return v;
    };
    std::vector<SDL_Vertex> vertices;
    vertices.reserve(static_cast<std::size_t>(segments) * 3);
    SDL_Vertex centre{};
    centre.position = {cx, cy};
    centre.color = col;
    centre.tex_coord = {0.5F, 0.5F};
    for (int i = 0; i < segments; ++i) {
      vertices.push_back(centre);
      vertices.push_back(rim(fill * static_cast<float>(i) / static_cast<float>(segments)));
      vertices.push_back(rim(fill * static_cast<float>(i + 1) / static_cast<float>(segments)));
    }
    SDL_RenderGeometry(renderer.get(), texture, vertices.data(), static_cast<int>(vertices.size()), nullptr, 0);
  }

  void drawObject(const SceneObject& o) {
    // World y grows upwards, canvas rows downwards.
    const Rect world = o.worldRect();
    const float w = world.width();
    const float h = world.height();
    const SDL_FRect r{world.left, static_cast<float>(kCanvasH) - world.top, w, h};
    const double angle = -o.worldRotation().zDegrees();

    if (const auto* image = o.getComponent<Image>();
        image != nullptr && image->enabled() && image->picture.empty() && image->solid) {
      SDL_SetRenderDrawColor(renderer.get(), image->color.r, image->color.g, image->color.b, image->color.a);
      SDL_RenderFillRectF(renderer.get(), &r);
    }
    if (const auto* image = o.getComponent<Image>(); image != nullptr && image->enabled() && !image->picture.empty()) {
      SDL_Texture* t = picture(image->picture.name, static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h)));
      if (t != nullptr) {
        SDL_SetTextureColorMod(t, image->color.r, image->color.g, image->color.b);
        SDL_SetTextureAlphaMod(t, image->color.a);
        const float fill = std::clamp(image->fillAmount(), 0.0F, 1.0F);
        if (image->fillMethod == FillMethod::Radial) {
          radial(t, r, fill, image->color);
        } else if (image->fillMethod == FillMethod::Horizontal) {
          int tw = 0;
          int th = 0;
          SDL_QueryTexture(t, nullptr, nullptr, &tw, &th);
          const SDL_Rect src{0, 0, static_cast<int>(static_cast<float>(tw) * fill), th};
          const SDL_FRect dst{r.x, r.y, r.w * fill, r.h};
          if (src.w > 0) SDL_RenderCopyExF(renderer.get(), t, &src, &dst, angle, nullptr, SDL_FLIP_NONE);
        } else {
          SDL_RenderCopyExF(renderer.get(), t, nullptr, &r, angle, nullptr, SDL_FLIP_NONE);
        }
      }
    }
    if (const auto* slider = o.getComponent<Slider>(); slider != nullptr && slider->enabled()) {
      const float span = slider->maxValue() - slider->minValue();
      const float k = span > 0 ? (slider->value() - slider->minValue()) / span : 0.0F;
      SDL_SetRenderDrawColor(renderer.get(), 210, 210, 210, 255);
      SDL_RenderFillRectF(renderer.get(), &r);
      const SDL_FRect filled{r.x, r.y, r.w * k, r.h};
      SDL_SetRenderDrawColor(renderer.get(), 76, 175, 80, 255);
      SDL_RenderFillRectF(renderer.get(), &filled);
    }
    if (const auto* text = o.getComponent<Text>(); text != nullptr && text->enabled() && !text->text().empty()) {
      auto [t, extent] = this->text(text->text(), text->fontSize, text->bold, text->color,
                                    std::max(1, static_cast<int>(w)));
      if (t != nullptr) {
        float x = r.x;
        if (text->align == TextAlign::Center) x = r.x + (r.w - extent.x) * 0.5F;
        if (text->align == TextAlign::Right) x = r.x + r.w - extent.x;
        const SDL_FRect dst{x, r.y + (r.h - extent.y) * 0.5F, extent.x, extent.y};
        SDL_RenderCopyExF(renderer.get(), t, nullptr, &dst, angle, nullptr, SDL_FLIP_NONE);
      }
    }
  }

  void drawTree(const SceneObject& o) {
    if (!o.activeSelf()) return;
    drawObject(o);
    for (const auto& child : o.children()) drawTree(*child);
  }
};

Renderer::Renderer(const fs::path& assets, Options options) : impl_(std::make_unique<Impl>()) {
  initLibraries(options.target == Target::Window);
  impl_->assets = assets;
  impl_->options = options;
  impl_->regularFont = findFont(false);
  impl_->boldFont = findFont(true);
  if (options.target == Target::Window) {
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    impl_->window.reset(SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                         kCanvasW, kCanvasH, flags));
    if (!impl_->window) sdlFail("SDL_CreateWindow");
    impl_->renderer.reset(SDL_CreateRenderer(impl_->window.get(), -1, SDL_RENDERER_PRESENTVSYNC));
    if (!impl_->renderer) impl_->renderer.reset(SDL_CreateRenderer(impl_->window.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!impl_->renderer) sdlFail("SDL_CreateRenderer");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // The canvas keeps its shape in any window: letterboxed, never stretched.
    SDL_RenderSetLogicalSize(impl_->renderer.get(), kCanvasW, kCanvasH);
  } else {
    impl_->canvas.reset(SDL_CreateRGBSurfaceWithFormat(0, kCanvasW, kCanvasH, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!impl_->canvas) sdlFail("SDL_CreateRGBSurfaceWithFormat");
    impl_->renderer.reset(SDL_CreateSoftwareRenderer(impl_->canvas.get()));
    if (!impl_->renderer) sdlFail("SDL_CreateSoftwareRenderer");
  }
  SDL_SetRenderDrawBlendMode(impl_->renderer.get(), SDL_BLENDMODE_BLEND);
}

Renderer::~Renderer() = default;

void Renderer::drawScene(const Scene& scene) {
  SDL_Renderer* r = impl_->renderer.get();
  SDL_SetRenderDrawColor(r, kBackground.r, kBackground.g, kBackground.b, kBackground.a);
  SDL_RenderClear(r);
  for (const auto& root : scene.roots()) impl_->drawTree(*root);
}

void Renderer::present() {
  if (impl_->window) SDL_RenderPresent(impl_->renderer.get());
}

void Renderer::savePng(const fs::path& file) {
  SDL_Renderer* r = impl_->renderer.get();
  SurfacePtr shot(SDL_CreateRGBSurfaceWithFormat(0, kCanvasW, kCanvasH, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!shot) sdlFail("SDL_CreateRGBSurfaceWithFormat");
  if (SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch) != 0) {
    sdlFail("SDL_RenderReadPixels");
  }
  if (IMG_SavePNG(shot.get(), file.c_str()) != 0) {
    throw SdlError("IMG_SavePNG of " + file.string(), IMG_GetError());
  }
}

void Renderer::toggleFullscreen() {
  if (!impl_->window) return;
  const bool full = (SDL_GetWindowFlags(impl_->window.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(impl_->window.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void Renderer::fillRect(CanvasRect rect, Color c) {
  SDL_SetRenderDrawColor(impl_->renderer.get(), c.r, c.g, c.b, c.a);
  const SDL_FRect r{rect.x, rect.y, rect.w, rect.h};
  SDL_RenderFillRectF(impl_->renderer.get(), &r);
}

void Renderer::drawPicture(const Picture& picture, CanvasRect rect, Color tint) {
  if (picture.empty()) return;
  SDL_Texture* t = impl_->picture(picture.name, static_cast<int>(rect.w), static_cast<int>(rect.h));
  if (t == nullptr) return;
  SDL_SetTextureColorMod(t, tint.r, tint.g, tint.b);
  SDL_SetTextureAlphaMod(t, tint.a);
  const SDL_FRect r{rect.x, rect.y, rect.w, rect.h};
  SDL_RenderCopyF(impl_->renderer.get(), t, nullptr, &r);
}

Vec2 Renderer::drawText(const std::string& text, float x, float y, int size, Color c, TextAlign align, bool bold) {
  auto [t, extent] = impl_->text(text, size, bold, c, 0);
  if (t == nullptr) return {};
  float left = x;
  if (align == TextAlign::Center) left = x - extent.x * 0.5F;
  if (align == TextAlign::Right) left = x - extent.x;
  const SDL_FRect r{left, y, extent.x, extent.y};
  SDL_RenderCopyF(impl_->renderer.get(), t, nullptr, &r);
  return extent;
}

Color Renderer::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= kCanvasW || y >= kCanvasH) return {0, 0, 0, 0};
  Uint32 value = 0;
  const SDL_Rect one{x, y, 1, 1};
  if (SDL_RenderReadPixels(impl_->renderer.get(), &one, SDL_PIXELFORMAT_ARGB8888, &value, 4) != 0) return {0, 0, 0, 0};
  return {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 24)};
}

Vec2 Renderer::windowToCanvas(int x, int y) const {
  // With a logical size set, SDL already reports mouse positions in canvas pixels.
  return {static_cast<float>(x), static_cast<float>(kCanvasH - y)};
}

}  // namespace mesarion::engine
