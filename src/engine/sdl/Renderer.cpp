#include "engine/sdl/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "common/Log.h"
#include "engine/Scene.h"
#include "engine/sdl/PictureCache.h"
#include "engine/sdl/SdlHandles.h"
#include "engine/sdl/TextCache.h"

namespace mesarion::engine {

namespace fs = std::filesystem;

namespace {

using sdl::kCanvasH;
using sdl::kCanvasW;
using sdl::PictureCache;
using sdl::PictureTexture;
using sdl::RendererPtr;
using sdl::sdlFail;
using sdl::SurfacePtr;
using sdl::TextCache;
using sdl::TextTexture;
using sdl::TexturePtr;
using sdl::toPixels;
using sdl::WindowPtr;

constexpr int kRadialSegments = 120;
constexpr Color kBackground{245, 240, 230, 255};

bool finite(const Rect& r) {
  return std::isfinite(r.left) && std::isfinite(r.right) && std::isfinite(r.top) && std::isfinite(r.bottom);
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

// One drawing call of a frame, kept so that the next frame can be compared with it.
struct DrawCommand {
  enum class Kind : std::uint8_t { Clear, Fill, Copy, Geometry };
  Kind kind = Kind::Fill;
  bool opaque = false;  // a copy that covers what is under it, pixel for pixel
  bool hasSource = false;
  bool turnable = false;        // drawn through SDL's turning copy
  SDL_Color color{0, 0, 0, 0};  // the fill colour, or the texture's colour and alpha
  SDL_Texture* texture = nullptr;
  SDL_Rect source{0, 0, 0, 0};
  SDL_FRect target{0, 0, 0, 0};
  double angle = 0;
  std::size_t firstVertex = 0;
  std::size_t vertexCount = 0;
};

bool same(const SDL_Color& a, const SDL_Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
bool same(const SDL_FRect& a, const SDL_FRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
bool same(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

bool same(const DrawCommand& a, const DrawCommand& b) {
  return a.kind == b.kind && a.opaque == b.opaque && a.hasSource == b.hasSource && a.turnable == b.turnable &&
         same(a.color, b.color) && a.texture == b.texture && same(a.source, b.source) && same(a.target, b.target) &&
         a.angle == b.angle && a.firstVertex == b.firstVertex && a.vertexCount == b.vertexCount;
}

bool same(const SDL_Vertex& a, const SDL_Vertex& b) {
  return a.position.x == b.position.x && a.position.y == b.position.y && same(a.color, b.color) &&
         a.tex_coord.x == b.tex_coord.x && a.tex_coord.y == b.tex_coord.y;
}

struct FrameList {
  std::vector<DrawCommand> commands;
  std::vector<SDL_Vertex> vertices;

  void clear() {
    commands.clear();
    vertices.clear();
  }
  bool operator==(const FrameList& other) const {
    return std::equal(commands.begin(), commands.end(), other.commands.begin(), other.commands.end(),
                      [](const DrawCommand& a, const DrawCommand& b) { return same(a, b); }) &&
           std::equal(vertices.begin(), vertices.end(), other.vertices.begin(), other.vertices.end(),
                      [](const SDL_Vertex& a, const SDL_Vertex& b) { return same(a, b); });
  }
};

}  // namespace

struct Renderer::Impl {
  Options options;
  WindowPtr window;
  SurfacePtr canvas;  // off-screen target
  RendererPtr renderer;
  // Their textures belong to the renderer above: declared after it, they are freed first.
  PictureCache pictures;
  TextCache texts;
  // The window's size before full screen, to go back to.
  int windowedW = 0;
  int windowedH = 0;
  bool fullscreen = false;

  // The frame being built and the frame last sent to the target: a frame equal to the
  // one on show is not drawn again.
  FrameList frame;
  FrameList shown;
  bool shownValid = false;
  bool submitted = true;
  std::pair<int, int> shownOutput{0, 0};
  TexturePtr canvasTexture;
  bool canvasUnavailable = false;
  bool canvasFilled = false;

  // The texture of a text and its size (see TextCache::text).
  std::pair<SDL_Texture*, Vec2> text(const std::string& s, int size, bool bold, Color c, int wrap,
                                     TextAlign align = TextAlign::Left, int boxHeight = 0) {
    const TextTexture* made = texts.text(s, size, bold, c, wrap, align, boxHeight);
    if (made == nullptr) return {nullptr, {}};
    return {made->texture.get(), made->extent};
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
    std::vector<SDL_Vertex>& vertices = frame.vertices;
    vertices.reserve(vertices.size() + static_cast<std::size_t>(segments) * 3);
    const std::size_t first = vertices.size();
    SDL_Vertex centre{};
    centre.position = {cx, cy};
    centre.color = col;
    centre.tex_coord = {0.5F, 0.5F};
    for (int i = 0; i < segments; ++i) {
      vertices.push_back(centre);
      vertices.push_back(rim(fill * static_cast<float>(i) / static_cast<float>(segments)));
      vertices.push_back(rim(fill * static_cast<float>(i + 1) / static_cast<float>(segments)));
    }
    DrawCommand c;
    c.kind = DrawCommand::Kind::Geometry;
    c.texture = texture;
    c.color = col;
    c.firstVertex = first;
    c.vertexCount = vertices.size() - first;
    frame.commands.push_back(c);
  }

  // Recording the frame's drawing; submit() sends it to SDL.
  void fill(const SDL_FRect& r, Color colour) {
    DrawCommand c;
    c.kind = DrawCommand::Kind::Fill;
    c.color = {colour.r, colour.g, colour.b, colour.a};
    c.target = r;
    frame.commands.push_back(c);
  }

  void copy(SDL_Texture* texture, bool opaque, const SDL_Rect* source, const SDL_FRect& target, double angle,
            Color tint, bool turnable = true) {
    DrawCommand c;
    c.turnable = turnable;
    c.kind = DrawCommand::Kind::Copy;
    c.texture = texture;
    c.color = {tint.r, tint.g, tint.b, tint.a};
    // A turned copy leaves corners around it, which must blend.
    c.opaque = opaque && tint.a == 255 && angle == 0.0;
    c.hasSource = source != nullptr;
    if (source != nullptr) c.source = *source;
    c.target = target;
    c.angle = angle;
    frame.commands.push_back(c);
  }

  // The sizes an object's textures are made at: the drawing, the preparing and the
  // queueing ahead must agree, or the prepared textures are never found.
  struct PictureSize {
    int width;
    int height;
  };
  static PictureSize pictureSize(const Rect& world) {
    return {toPixels(std::round(world.width())), toPixels(std::round(world.height()))};
  }
  // A text wraps at the box's width truncated (at least one pixel) and is fitted to
  // its rounded height.
  static PictureSize textBox(const Rect& world) {
    return {std::max(1, toPixels(world.width())), toPixels(std::round(world.height()))};
  }

  void drawObject(const SceneObject& o) {
    // World y grows upwards, canvas rows downwards.
    const Rect world = o.worldRect();
    // Nowhere on the canvas: nothing to draw, and no size to make a texture at.
    if (!finite(world)) return;
    const float w = world.width();
    const float h = world.height();
    const SDL_FRect r{world.left, static_cast<float>(kCanvasH) - world.top, w, h};
    const double angle = -o.worldRotation().zDegrees();

    if (const auto* image = o.getComponent<Image>();
        image != nullptr && image->enabled() && image->picture.empty() && image->solid) {
      fill(r, image->color);
    }
    if (const auto* image = o.getComponent<Image>(); image != nullptr && image->enabled() && !image->picture.empty()) {
      const PictureSize size = pictureSize(world);
      const PictureTexture* p = pictures.picture(image->picture.name, size.width, size.height);
      if (SDL_Texture* t = p->texture.get(); t != nullptr) {
        const float fill = std::clamp(image->fill(), 0.0F, 1.0F);
        if (image->fillMethod == FillMethod::Radial) {
          radial(t, r, fill, image->color);
        } else if (image->fillMethod == FillMethod::Horizontal) {
          int tw = 0;
          int th = 0;
          SDL_QueryTexture(t, nullptr, nullptr, &tw, &th);
          const SDL_Rect src{0, 0, toPixels(static_cast<float>(tw) * fill), th};
          const SDL_FRect dst{r.x, r.y, r.w * fill, r.h};
          if (src.w > 0) copy(t, p->opaque, &src, dst, angle, image->color);
        } else {
          copy(t, p->opaque, nullptr, r, angle, image->color);
        }
      }
    }
    if (const auto* slider = o.getComponent<Slider>(); slider != nullptr && slider->enabled()) {
      const float span = slider->maxValue() - slider->minValue();
      const float k = span > 0 ? (slider->value() - slider->minValue()) / span : 0.0F;
      fill(r, Color{210, 210, 210, 255});
      fill(SDL_FRect{r.x, r.y, r.w * k, r.h}, Color{76, 175, 80, 255});
    }
    if (const auto* text = o.getComponent<Text>(); text != nullptr && text->enabled() && !text->text().empty()) {
      const PictureSize box = textBox(world);
      auto [t, extent] =
          this->text(text->text(), text->fontSize, text->bold, text->color, box.width, text->align, box.height);
      if (t != nullptr) {
        float x = r.x;
        if (text->align == TextAlign::Center) x = r.x + (r.w - extent.x) * 0.5F;
        if (text->align == TextAlign::Right) x = r.x + r.w - extent.x;
        const SDL_FRect dst{x, r.y + (r.h - extent.y) * 0.5F, extent.x, extent.y};
        copy(t, false, nullptr, dst, angle, Color{255, 255, 255, 255});
      }
    }
  }

  void drawTree(const SceneObject& o) {
    if (!o.shownSelf()) return;
    drawObject(o);
    for (const auto& child : o.children()) drawTree(*child);
  }

  // Makes the textures of an object and all below it, shown or not, at the sizes they draw.
  void prepareTree(const SceneObject& o) {
    const Rect world = o.worldRect();
    if (const auto* image = o.getComponent<Image>(); image != nullptr && !image->picture.empty()) {
      const PictureSize size = pictureSize(world);
      pictures.picture(image->picture.name, size.width, size.height);
    }
    if (const auto* t = o.getComponent<Text>(); t != nullptr && !t->text().empty()) {
      const PictureSize box = textBox(world);
      text(t->text(), t->fontSize, t->bold, t->color, box.width, t->align, box.height);
    }
    for (const auto& child : o.children()) prepareTree(*child);
  }

  // Pictures to make ahead of their scene: name and size.
  std::vector<std::tuple<std::string, int, int>> queued;

  void queueTree(const SceneObject& o) {
    const Rect world = o.worldRect();
    if (const auto* image = o.getComponent<Image>(); image != nullptr && !image->picture.empty()) {
      const PictureSize size = pictureSize(world);
      queued.emplace_back(image->picture.name, size.width, size.height);
    }
    for (const auto& child : o.children()) queueTree(*child);
  }

  void beginFrame() {
    // Only between frames. What went may have been in the frame on show, which can
    // then no longer be compared by its textures.
    const bool textsTrimmed = texts.endFrame();
    const bool picturesTrimmed = pictures.endFrame();
    if (textsTrimmed || picturesTrimmed) shownValid = false;
    frame.clear();
    submitted = false;
  }

  std::pair<int, int> outputSize() const {
    int w = kCanvasW;
    int h = kCanvasH;
    if (window) SDL_GetRendererOutputSize(renderer.get(), &w, &h);
    return {w, h};
  }

  // The canvas does not fill an output of another shape: bars lie beside it.
  static bool letterboxed(std::pair<int, int> output) {
    return static_cast<long>(output.first) * kCanvasH != static_cast<long>(output.second) * kCanvasW;
  }

  // The last opaque copy that covers the whole target: nothing before it shows.
  std::size_t firstVisible(std::pair<int, int> output) const {
    // Letterbox bars lie outside the canvas; only a clear paints them.
    if (letterboxed(output)) return 0;
    for (std::size_t i = frame.commands.size(); i-- > 0;) {
      const DrawCommand& c = frame.commands[i];
      if (c.kind != DrawCommand::Kind::Copy || !c.opaque || c.hasSource) continue;
      if (c.target.x <= 0 && c.target.y <= 0 && c.target.x + c.target.w >= static_cast<float>(kCanvasW) &&
          c.target.y + c.target.h >= static_cast<float>(kCanvasH)) {
        return i;
      }
    }
    return 0;
  }

  void run(const DrawCommand& c) {
    SDL_Renderer* r = renderer.get();
    switch (c.kind) {
      case DrawCommand::Kind::Clear:
        SDL_SetRenderDrawColor(r, c.color.r, c.color.g, c.color.b, c.color.a);
        SDL_RenderClear(r);
        break;
      case DrawCommand::Kind::Fill:
        SDL_SetRenderDrawColor(r, c.color.r, c.color.g, c.color.b, c.color.a);
        SDL_RenderFillRectF(r, &c.target);
        break;
      case DrawCommand::Kind::Copy:
        SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
        SDL_SetTextureAlphaMod(c.texture, c.color.a);
        SDL_SetTextureBlendMode(c.texture, c.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        if (!c.turnable) {
          SDL_RenderCopyF(r, c.texture, c.hasSource ? &c.source : nullptr, &c.target);
        } else {
          SDL_RenderCopyExF(r, c.texture, c.hasSource ? &c.source : nullptr, &c.target, c.angle, nullptr,
                            SDL_FLIP_NONE);
        }
        break;
      case DrawCommand::Kind::Geometry:
        SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
        SDL_SetTextureAlphaMod(c.texture, c.color.a);
        SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
        SDL_RenderGeometry(r, c.texture, frame.vertices.data() + c.firstVertex, static_cast<int>(c.vertexCount),
                           nullptr, 0);
        break;
    }
  }

  // The canvas pixels a command can touch, widened by a pixel for filtering at the edges.
  static void extend(SDL_Rect& area, const DrawCommand& c, const std::vector<SDL_Vertex>& vertices) {
    float x0 = 0;
    float y0 = 0;
    float x1 = static_cast<float>(kCanvasW);
    float y1 = static_cast<float>(kCanvasH);
    if (c.kind == DrawCommand::Kind::Geometry) {
      x0 = y0 = std::numeric_limits<float>::max();
      x1 = y1 = std::numeric_limits<float>::lowest();
      for (std::size_t i = c.firstVertex; i < c.firstVertex + c.vertexCount && i < vertices.size(); ++i) {
        x0 = std::min(x0, vertices[i].position.x);
        y0 = std::min(y0, vertices[i].position.y);
        x1 = std::max(x1, vertices[i].position.x);
        y1 = std::max(y1, vertices[i].position.y);
      }
    } else if (c.kind != DrawCommand::Kind::Clear) {
      // A turned rectangle stays within the circle through its corners.
      const float cx = c.target.x + c.target.w * 0.5F;
      const float cy = c.target.y + c.target.h * 0.5F;
      const float rx = c.angle == 0.0 ? c.target.w * 0.5F : std::hypot(c.target.w, c.target.h) * 0.5F;
      const float ry = c.angle == 0.0 ? c.target.h * 0.5F : rx;
      x0 = cx - rx;
      x1 = cx + rx;
      y0 = cy - ry;
      y1 = cy + ry;
    }
    if (!(x0 <= x1 && y0 <= y1)) return;
    // Only the canvas and a margin matter: a command far off it adds the margin's edge.
    constexpr float kMargin = 4;
    const auto near = [](float v, float size) { return std::clamp(v, -kMargin, size + kMargin); };
    x0 = near(x0, kCanvasW);
    x1 = near(x1, kCanvasW);
    y0 = near(y0, kCanvasH);
    y1 = near(y1, kCanvasH);
    const SDL_Rect r{toPixels(std::floor(x0)) - 1, toPixels(std::floor(y0)) - 1, toPixels(std::ceil(x1 - x0)) + 3,
                     toPixels(std::ceil(y1 - y0)) + 3};
    if (SDL_RectEmpty(&area)) {
      area = r;
    } else {
      SDL_UnionRect(&area, &r, &area);
    }
  }

  // Where this frame differs from the one on show, when they differ command for command;
  // nothing when the whole canvas must be drawn.
  std::optional<SDL_Rect> changedArea() const {
    if (frame.commands.size() != shown.commands.size()) return std::nullopt;
    SDL_Rect area{0, 0, 0, 0};
    for (std::size_t i = 0; i < frame.commands.size(); ++i) {
      const DrawCommand& now = frame.commands[i];
      const DrawCommand& was = shown.commands[i];
      const bool sameVertices =
          now.kind != DrawCommand::Kind::Geometry ||
          std::equal(frame.vertices.begin() + static_cast<std::ptrdiff_t>(now.firstVertex),
                     frame.vertices.begin() + static_cast<std::ptrdiff_t>(now.firstVertex + now.vertexCount),
                     shown.vertices.begin() + static_cast<std::ptrdiff_t>(was.firstVertex),
                     shown.vertices.begin() + static_cast<std::ptrdiff_t>(was.firstVertex + was.vertexCount),
                     [](const SDL_Vertex& a, const SDL_Vertex& b) { return same(a, b); });
      if (same(now, was) && sameVertices) continue;
      extend(area, now, frame.vertices);
      extend(area, was, shown.vertices);
    }
    const SDL_Rect whole{0, 0, kCanvasW, kCanvasH};
    SDL_Rect clipped{0, 0, 0, 0};
    if (SDL_IntersectRect(&area, &whole, &clipped) == SDL_FALSE) return std::nullopt;
    // Past half the canvas, one plain pass costs no more.
    if (static_cast<long>(clipped.w) * clipped.h * 2 > static_cast<long>(kCanvasW) * kCanvasH) return std::nullopt;
    return clipped;
  }

  // The canvas in a window is kept in a texture, so a frame that moves one figure
  // draws again only around it; nothing when the renderer cannot draw into textures.
  SDL_Texture* windowCanvas() {
    if (!window || canvasUnavailable) return nullptr;
    if (!canvasTexture) {
      if (SDL_RenderTargetSupported(renderer.get()) == SDL_TRUE) {
        canvasTexture.reset(
            SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kCanvasW, kCanvasH));
      }
      if (!canvasTexture) {
        canvasUnavailable = true;
        return nullptr;
      }
      SDL_SetTextureBlendMode(canvasTexture.get(), SDL_BLENDMODE_NONE);
    }
    return canvasTexture.get();
  }

  void runAll(std::size_t from) {
    for (std::size_t i = from; i < frame.commands.size(); ++i) run(frame.commands[i]);
  }

  // Sends the recorded frame to SDL unless the target already shows it; true when it drew.
  bool submit() {
    if (submitted) return false;
    submitted = true;
    const auto output = outputSize();
    const bool comparable = shownValid && output == shownOutput;
    if (comparable && frame == shown) return false;
    if (SDL_Texture* canvas = windowCanvas(); canvas != nullptr) {
      SDL_Renderer* r = renderer.get();
      SDL_SetRenderTarget(r, canvas);
      const std::optional<SDL_Rect> area = comparable && canvasFilled ? changedArea() : std::nullopt;
      if (area) {
        SDL_RenderSetClipRect(r, &*area);
        // A clear ignores the clip: the background is painted over the changed area instead.
        SDL_SetRenderDrawColor(r, kBackground.r, kBackground.g, kBackground.b, kBackground.a);
        SDL_RenderFillRect(r, &*area);
        runAll(std::max<std::size_t>(firstVisible({kCanvasW, kCanvasH}), 1));
        SDL_RenderSetClipRect(r, nullptr);
      } else {
        runAll(firstVisible({kCanvasW, kCanvasH}));
      }
      canvasFilled = true;
      SDL_SetRenderTarget(r, nullptr);
      // Letterbox bars lie outside the canvas; only a clear paints them.
      if (letterboxed(output)) {
        SDL_SetRenderDrawColor(r, kBackground.r, kBackground.g, kBackground.b, kBackground.a);
        SDL_RenderClear(r);
      }
      SDL_RenderCopy(r, canvas, nullptr, nullptr);
    } else {
      runAll(firstVisible(output));
    }
    std::swap(frame, shown);
    shownOutput = output;
    shownValid = true;
    return true;
  }
};

Renderer::Renderer(const fs::path& assets, Options options) : impl_(std::make_unique<Impl>()) {
  initLibraries(options.target == Target::Window);
  impl_->options = options;
  impl_->texts.findFonts();
  if (options.target == Target::Window) {
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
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
  impl_->pictures.attach(assets, impl_->renderer.get());
  impl_->texts.attach(impl_->renderer.get());
  if (impl_->window && options.fullscreen) toggleFullscreen();
}

Renderer::~Renderer() = default;

void Renderer::drawScene(const Scene& scene) {
  impl_->beginFrame();
  DrawCommand clear;
  clear.kind = DrawCommand::Kind::Clear;
  clear.color = {kBackground.r, kBackground.g, kBackground.b, kBackground.a};
  impl_->frame.commands.push_back(clear);
  for (const auto& root : scene.roots()) impl_->drawTree(*root);
}

void Renderer::prepare(const Scene& scene) {
  for (const auto& root : scene.roots()) impl_->prepareTree(*root);
}

void Renderer::queuePictures(const Scene& scene) {
  for (const auto& root : scene.roots()) impl_->queueTree(*root);
}

Renderer::CacheUse Renderer::cacheUse() const {
  return {impl_->texts.size(), impl_->texts.bytes(), impl_->pictures.size(), impl_->pictures.bytes()};
}

bool Renderer::prepareQueued(std::chrono::microseconds budget) {
  const auto until = std::chrono::steady_clock::now() + budget;
  auto& queued = impl_->queued;
  while (!queued.empty()) {
    const auto [name, w, h] = std::move(queued.back());
    queued.pop_back();
    impl_->pictures.picture(name, w, h);
    if (std::chrono::steady_clock::now() >= until) break;
  }
  return !queued.empty();
}

bool Renderer::present() {
  if (!impl_->submit()) return false;
  if (impl_->window) SDL_RenderPresent(impl_->renderer.get());
  return true;
}

void Renderer::invalidate() { impl_->shownValid = false; }

void Renderer::savePng(const fs::path& file) {
  impl_->submit();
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
  SDL_Window* window = impl_->window.get();
  if (window == nullptr) return;
  // Full screen is a borderless window the size of its display. SDL's own full
  // screen leans on a window manager: without one the window kept its size while
  // SDL drew for the display's, and the picture was cut off.
  if (!impl_->fullscreen) {
    SDL_Rect display{};
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &display) != 0) {
      log::warning(std::string("No full screen: the display's size is unknown (") + SDL_GetError() + ")");
      return;
    }
    SDL_GetWindowSize(window, &impl_->windowedW, &impl_->windowedH);
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowPosition(window, display.x, display.y);
    SDL_SetWindowSize(window, display.w, display.h);
    impl_->fullscreen = true;
  } else {
    SDL_SetWindowBordered(window, SDL_TRUE);
    if (impl_->windowedW > 0 && impl_->windowedH > 0) SDL_SetWindowSize(window, impl_->windowedW, impl_->windowedH);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    impl_->fullscreen = false;
  }
  followWindowSize();
}

void Renderer::followWindowSize() {
  if (!impl_->window) return;
  // The letterbox is worked out again for the size the window really has now.
  SDL_RenderSetViewport(impl_->renderer.get(), nullptr);
  SDL_RenderSetLogicalSize(impl_->renderer.get(), kCanvasW, kCanvasH);
  // What was shown was drawn for the old size.
  invalidate();
}

Vec2 Renderer::drawingSize() const {
  int w = 0;
  int h = 0;
  if (impl_->window) {
    SDL_GetRendererOutputSize(impl_->renderer.get(), &w, &h);
  } else {
    w = kCanvasW;
    h = kCanvasH;
  }
  return {static_cast<float>(w), static_cast<float>(h)};
}

CanvasRect Renderer::canvasArea() const {
  SDL_Rect viewport{};
  SDL_RenderGetViewport(impl_->renderer.get(), &viewport);
  float sx = 1;
  float sy = 1;
  SDL_RenderGetScale(impl_->renderer.get(), &sx, &sy);
  return {static_cast<float>(viewport.x) * sx, static_cast<float>(viewport.y) * sy, static_cast<float>(viewport.w) * sx,
          static_cast<float>(viewport.h) * sy};
}

std::uint32_t Renderer::windowId() const { return impl_->window ? SDL_GetWindowID(impl_->window.get()) : 0; }

bool Renderer::setIcon(const std::filesystem::path& png) {
  if (!impl_->window) return false;
  SDL_Surface* icon = IMG_Load(png.c_str());
  if (icon == nullptr) {
    log::warning("The window's icon " + png.string() + " cannot be read: " + IMG_GetError());
    return false;
  }
  SDL_SetWindowIcon(impl_->window.get(), icon);
  SDL_FreeSurface(icon);
  return true;
}

void Renderer::showPointer(bool shown) { SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE); }

void Renderer::fillRect(CanvasRect rect, Color c) { impl_->fill(SDL_FRect{rect.x, rect.y, rect.w, rect.h}, c); }

void Renderer::drawPicture(const Picture& picture, CanvasRect rect, Color tint) {
  if (picture.empty()) return;
  const auto* p = impl_->pictures.picture(picture.name, toPixels(rect.w), toPixels(rect.h));
  if (p->texture == nullptr) return;
  impl_->copy(p->texture.get(), p->opaque, nullptr, SDL_FRect{rect.x, rect.y, rect.w, rect.h}, 0.0, tint, false);
}

Vec2 Renderer::drawText(const std::string& text, float x, float y, int size, Color c, TextAlign align, bool bold) {
  auto [t, extent] = impl_->text(text, size, bold, c, 0);
  if (t == nullptr) return {};
  float left = x;
  if (align == TextAlign::Center) left = x - extent.x * 0.5F;
  if (align == TextAlign::Right) left = x - extent.x;
  impl_->copy(t, false, nullptr, SDL_FRect{left, y, extent.x, extent.y}, 0.0, Color{255, 255, 255, 255}, false);
  return extent;
}

Renderer::FittedText Renderer::fittedText(const SceneObject& o) {
  const auto* t = o.getComponent<Text>();
  if (t == nullptr) return {};
  const auto box = Impl::textBox(o.worldRect());
  const auto* made = impl_->texts.text(t->text(), t->fontSize, t->bold, t->color, box.width, t->align, box.height);
  if (made == nullptr) return {};
  return {made->extent, made->fontSize};
}

Color Renderer::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= kCanvasW || y >= kCanvasH) return {0, 0, 0, 0};
  impl_->submit();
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
