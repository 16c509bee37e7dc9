#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <limits>
#include <vector>

#include "engine/sdl/PictureCache.h"
#include "engine/sdl/Renderer.h"
#include "engine/sdl/TextCache.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "support/EngineFixture.h"

namespace mesarion::testing {
namespace {

using engine::CanvasRect;
using engine::Renderer;

int darkPixels(const Renderer& r, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const auto c = r.pixel(x, y);
      n += (c.r + c.g + c.b) < 300 ? 1 : 0;
    }
  }
  return n;
}

TEST(OffscreenRenderer, DrawsPicturesWhereTheWorldPlacesThem) {
  EngineFixture f({R"({ "objects": [
      { "name": "Rojo", "position": [100, 620], "size": [40, 40], "image": { "picture": "rojo" } },
      { "name": "Tenue", "position": [300, 100], "size": [40, 40],
        "image": { "picture": "rojo", "color": [0, 0, 255, 255] } },
      { "name": "Oculto", "active": false, "position": [500, 360], "size": [40, 40], "image": { "picture": "rojo" } } ] })"},
                  {"rojo"});
  f.engine->loadSceneNow(0);
  Renderer r(f.assets.path(), Renderer::Options{});
  r.drawScene(f.scene());
  // World y grows upwards; canvas rows grow downwards.
  const auto red = r.pixel(100, 100);
  EXPECT_GT(red.r, 200);
  EXPECT_LT(red.g, 50);
  // A tint multiplies the picture's colour: red tinted blue is black.
  const auto tinted = r.pixel(300, 620);
  EXPECT_LT(tinted.r + tinted.g + tinted.b, 60);
  const auto hidden = r.pixel(500, 360);
  EXPECT_GT(hidden.g, 200);
}

TEST(OffscreenRenderer, RadialFillCoversOnlyItsShare) {
  EngineFixture f({R"({ "objects": [
      { "name": "Barra", "position": [640, 360], "size": [200, 200],
        "image": { "picture": "rojo", "fill": "radial", "filled": 0.25 } } ] })"},
                  {"rojo"});
  f.engine->loadSceneNow(0);
  Renderer r(f.assets.path(), Renderer::Options{});
  r.drawScene(f.scene());
  // A quarter from the top, clockwise: the upper-right quadrant only.
  EXPECT_GT(r.pixel(690, 310).r, 200);
  EXPECT_LT(r.pixel(690, 310).g, 50);
  EXPECT_GT(r.pixel(590, 310).g, 200);
  EXPECT_GT(r.pixel(690, 410).g, 200);
}

TEST(OffscreenRenderer, SpanishTextShowsItsAccents) {
  EngineFixture f({R"({ "objects": [
      { "name": "Con", "position": [300, 500], "size": [400, 100], "text": { "text": "¿Cuántas?", "size": 60 } },
      { "name": "Sin", "position": [300, 200], "size": [400, 100], "text": { "text": " Cuantas?", "size": 60 } } ] })"});
  f.engine->loadSceneNow(0);
  Renderer r(f.assets.path(), Renderer::Options{});
  r.drawScene(f.scene());
  const int withAccents = darkPixels(r, 100, 170, 500, 270);
  const int without = darkPixels(r, 100, 470, 500, 570);
  EXPECT_GT(without, 500) << "the text was not drawn";
  EXPECT_GT(withAccents, without + 100) << "the accent and the opening mark add ink";
}

// The ink of a text, line by line: for each run of rows holding dark pixels, the
// leftmost and rightmost dark columns.
struct InkLine {
  int top, bottom, left, right;
};
std::vector<InkLine> inkLines(const Renderer& r, int x0, int y0, int x1, int y1) {
  std::vector<InkLine> lines;
  bool inLine = false;
  for (int y = y0; y < y1; ++y) {
    int left = x1;
    int right = x0 - 1;
    for (int x = x0; x < x1; ++x) {
      const auto c = r.pixel(x, y);
      if (c.r + c.g + c.b < 300) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
    const bool ink = right >= left;
    if (ink && !inLine) lines.push_back({y, y, left, right});
    if (ink) {
      lines.back().bottom = y;
      lines.back().left = std::min(lines.back().left, left);
      lines.back().right = std::max(lines.back().right, right);
    }
    inLine = ink;
  }
  return lines;
}

TEST(OffscreenRenderer, WrappedCentredTextCentresEveryLine) {
  // A box 400 wide at canvas x 440..840: three lines, the last one short.
  EngineFixture f({R"({ "objects": [
      { "name": "Texto", "position": [640, 360], "size": [400, 200],
        "text": { "text": "Escucha la pregunta y arrastra tu respuesta al círculo", "size": 40 } } ] })"});
  f.engine->loadSceneNow(0);
  Renderer r(f.assets.path(), Renderer::Options{});
  r.drawScene(f.scene());
  const auto lines = inkLines(r, 300, 200, 980, 520);
  ASSERT_GE(lines.size(), 2U) << "the text did not wrap";
  std::string seen;
  for (const auto& l : lines) {
    seen += std::to_string(l.top) + "-" + std::to_string(l.bottom) + ": " + std::to_string(l.left) + ".." +
            std::to_string(l.right) + "\n";
  }
  SCOPED_TRACE(seen);
  for (const auto& line : lines) {
    const int centre = (line.left + line.right) / 2;
    EXPECT_NEAR(centre, 640, 12) << "a line from x " << line.left << " to " << line.right << " is not centred";
    EXPECT_GE(line.left, 440);
    EXPECT_LE(line.right, 840);
  }
  // Lines of unlike widths, so that lines set at the left would fail the centring above.
  const auto width = [](const InkLine& l) { return l.right - l.left; };
  int narrowest = width(lines.front());
  int widest = narrowest;
  for (const auto& l : lines) {
    narrowest = std::min(narrowest, width(l));
    widest = std::max(widest, width(l));
  }
  EXPECT_GT(widest - narrowest, 100);
}

TEST(OffscreenRenderer, TextTallerThanItsBoxIsSetSmallerToStayInside) {
  // Three lines of 40 do not fit 70 pixels: the text must shrink rather than spill.
  EngineFixture f({R"({ "objects": [
      { "name": "Texto", "position": [640, 360], "size": [400, 70],
        "text": { "text": "Escucha la pregunta y arrastra tu respuesta al círculo", "size": 40 } } ] })"});
  f.engine->loadSceneNow(0);
  Renderer r(f.assets.path(), Renderer::Options{});
  r.drawScene(f.scene());
  // The box spans canvas rows 325..395.
  const auto lines = inkLines(r, 300, 200, 980, 520);
  ASSERT_FALSE(lines.empty()) << "the text was not drawn";
  EXPECT_GE(lines.front().top, 325);
  EXPECT_LE(lines.back().bottom, 395);
}

// A window on SDL's off-screen video driver, which needs no display.
// The graphics driver SDL loads for a window keeps allocations that it never frees and
// that the leak checker, once the driver is unloaded, cannot even name: they are not
// looked for while a window is up.
void ignoreLeaks(bool ignore) {
#if defined(__SANITIZE_ADDRESS__)
  if (ignore) {
    __lsan_disable();
  } else {
    __lsan_enable();
  }
#else
  (void)ignore;
#endif
}

class WindowRenderer : public ::testing::Test {
 protected:
  void SetUp() override {
    ignoreLeaks(true);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    EngineFixture f;
    try {
      r = std::make_unique<Renderer>(f.assets.path(), Renderer::Options{Renderer::Target::Window, false, "test"});
    } catch (const engine::SdlError& e) {
      GTEST_SKIP() << "no off-screen video driver here: " << e.what();
    }
    window = SDL_GetWindowFromID(r->windowId());
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    r.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    unsetenv("SDL_VIDEODRIVER");
    ignoreLeaks(false);
  }
  std::unique_ptr<Renderer> r;
  SDL_Window* window = nullptr;
};

TEST_F(WindowRenderer, TheDrawingFollowsTheWindowSize) {
  EXPECT_EQ(r->drawingSize().x, 1280);
  EXPECT_EQ(r->drawingSize().y, 720);
  struct Case {
    int w, h;
    CanvasRect canvas;  // where the letterboxed canvas lies
  };
  for (const Case& c :
       {Case{640, 360, {0, 0, 640, 360}}, Case{1000, 360, {180, 0, 640, 360}}, Case{1920, 1080, {0, 0, 1920, 1080}}}) {
    SDL_SetWindowSize(window, c.w, c.h);
    SDL_PumpEvents();
    r->followWindowSize();
    EXPECT_EQ(r->drawingSize().x, c.w);
    EXPECT_EQ(r->drawingSize().y, c.h);
    const CanvasRect area = r->canvasArea();
    EXPECT_NEAR(area.x, c.canvas.x, 1) << c.w << "x" << c.h;
    EXPECT_NEAR(area.y, c.canvas.y, 1) << c.w << "x" << c.h;
    EXPECT_NEAR(area.w, c.canvas.w, 1) << c.w << "x" << c.h;
    EXPECT_NEAR(area.h, c.canvas.h, 1) << c.w << "x" << c.h;
  }
}

TEST_F(WindowRenderer, FullScreenTakesTheDisplaySizeAndGivesTheWindowItsOwnBack) {
  SDL_Rect display{};
  ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0) << SDL_GetError();
  r->toggleFullscreen();
  SDL_PumpEvents();
  EXPECT_EQ(r->drawingSize().x, display.w);
  EXPECT_EQ(r->drawingSize().y, display.h);
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(window, &w, &h);
  EXPECT_EQ(w, display.w);
  r->toggleFullscreen();
  SDL_PumpEvents();
  EXPECT_EQ(r->drawingSize().x, 1280);
  EXPECT_EQ(r->drawingSize().y, 720);
}

TEST(OffscreenRenderer, DrawsAFrameOnlyWhenThePictureChanged) {
  EngineFixture f({R"({ "objects": [
      { "name": "Rojo", "position": [100, 620], "size": [40, 40], "image": { "picture": "rojo" } },
      { "name": "Texto", "position": [600, 300], "size": [400, 100], "text": { "text": "Hola", "size": 40 } } ] })"},
                  {"rojo"});
  f.engine->loadSceneNow(0);
  Renderer r(f.assets.path(), Renderer::Options{});
  auto frame = [&] {
    r.drawScene(f.scene());
    return r.present();
  };
  EXPECT_TRUE(frame());
  EXPECT_FALSE(frame()) << "nothing changed";
  f.scene().find("Rojo")->setWorldPosition({300, 620, 0});
  EXPECT_TRUE(frame()) << "an object moved";
  EXPECT_GT(r.pixel(300, 100).r, 200);
  EXPECT_GT(r.pixel(100, 100).g, 200) << "the old place shows the background again";
  f.scene().find("Texto")->getComponent<engine::Text>()->setText("Adiós");
  EXPECT_TRUE(frame()) << "a text changed";
  f.scene().find("Rojo")->setShown(false);
  EXPECT_TRUE(frame()) << "an object was hidden";
  EXPECT_FALSE(frame());
  r.invalidate();
  EXPECT_TRUE(frame()) << "the target lost its pixels";
}

// A timer, a percentage or a count makes a new text at every change, and a picture
// that grows makes a new texture at every size: over a long play the kept textures
// must stay within the caches' limits, and the latest still draw.
TEST(OffscreenRenderer, KeptTexturesStayBoundedWhileTextsAndSizesChange) {
  EngineFixture f({R"({ "objects": [
      { "name": "Crece", "position": [200, 360], "size": [40, 40], "image": { "picture": "rojo" } },
      { "name": "Tiempo", "position": [800, 360], "size": [600, 200],
        "text": { "text": "0", "size": 120, "bold": true } } ] })"},
                  {"rojo"});
  f.engine->loadSceneNow(0);
  Renderer r(f.assets.path(), Renderer::Options{});
  engine::SceneObject* growing = f.scene().find("Crece");
  engine::SceneObject* timer = f.scene().find("Tiempo");
  constexpr int kFrames = 3000;
  std::size_t mostTexts = 0;
  std::size_t mostTextBytes = 0;
  std::size_t mostPictures = 0;
  for (int i = 0; i < kFrames; ++i) {
    timer->getComponent<engine::Text>()->setText(std::to_string(100000 + i));
    growing->size = {static_cast<float>(40 + i % 300), static_cast<float>(40 + i / 300)};
    r.drawScene(f.scene());
    r.drawText("Figuras: " + std::to_string(i), 20, 20, 30, {0, 0, 0, 255});
    r.present();
    const Renderer::CacheUse use = r.cacheUse();
    mostTexts = std::max(mostTexts, use.texts);
    mostTextBytes = std::max(mostTextBytes, use.textBytes);
    mostPictures = std::max(mostPictures, use.pictures);
  }
  // A frame's own textures come on top of what is kept between frames.
  EXPECT_LE(mostTexts, engine::sdl::TextCache::kMaxCachedTexts + 2);
  EXPECT_LE(mostTextBytes, engine::sdl::TextCache::kMaxCachedTextBytes + (std::size_t{1} << 20));
  EXPECT_LE(mostPictures, engine::sdl::PictureCache::kMaxCachedPictures + 1);
  EXPECT_GT(mostTexts, 100U) << "the texts were not kept at all";
  // The last frame's text is drawn after all that letting go.
  EXPECT_GT(darkPixels(r, 500, 260, 1100, 460), 500);
}

TEST(OffscreenRenderer, AFullScreenOpaquePictureCoversTheCanvasAndLeavesNothingBehind) {
  EngineFixture f({R"({ "objects": [
      { "name": "Fondo", "position": [640, 360], "size": [1280, 720], "image": { "picture": "rojo" } },
      { "name": "Velo", "position": [200, 360], "size": [100, 100], "image": { "picture": "medio" } } ] })"},
                  {"rojo"});
  f.assets.write("art/medio.svg",
                 "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'><rect width='8' height='8' "
                 "fill='#00f' fill-opacity='0.5'/></svg>");
  f.engine->loadSceneNow(0);
  Renderer r(f.assets.path(), Renderer::Options{});
  r.drawScene(f.scene());
  r.present();
  const auto under = r.pixel(640, 360);
  EXPECT_GT(under.r, 200);
  EXPECT_LT(under.g + under.b, 40);
  // A translucent picture still blends with what is under it.
  const auto veiled = r.pixel(200, 360);
  EXPECT_GT(veiled.r, 90);
  EXPECT_LT(veiled.r, 170);
  EXPECT_GT(veiled.b, 90);
  // Without the full-screen picture the canvas is cleared again.
  f.scene().find("Fondo")->setShown(false);
  r.drawScene(f.scene());
  r.present();
  const auto cleared = r.pixel(640, 360);
  EXPECT_GT(cleared.g, 200);
  EXPECT_GT(cleared.b, 200);
}

// A figure's place comes from a tracker: wherever it says, the drawing stays
// defined (the sanitizer build stops at an overflowing cast) and the rest of the
// canvas is still drawn, frame after frame. A window, because only a window's
// canvas redraws just the part that changed.
TEST_F(WindowRenderer, AnObjectPlacedAtNoNumberOrFarAwayLeavesTheRestDrawn) {
  EngineFixture f({R"({ "objects": [
      { "name": "Rojo", "position": [100, 620], "size": [40, 40], "image": { "picture": "rojo" } },
      { "name": "Figura", "position": [600, 300], "size": [60, 60], "image": { "picture": "rojo" },
        "children": [ { "name": "Anillo", "size": [80, 80],
                        "image": { "picture": "rojo", "fill": "radial", "filled": 0.5 } } ] } ] })"},
                  {"rojo"});
  f.engine->loadSceneNow(0);
  r = std::make_unique<Renderer>(f.assets.path(), Renderer::Options{Renderer::Target::Window, false, "test"});
  r->drawScene(f.scene());
  r->present();
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const engine::Vec3 at : {engine::Vec3{nan, 300, 0}, engine::Vec3{inf, -inf, 0}, engine::Vec3{1e38F, 300, 0},
                                engine::Vec3{-1e38F, -1e38F, 0}, engine::Vec3{600, 300, 0}}) {
    f.scene().find("Figura")->setWorldPosition(at);
    r->drawScene(f.scene());
    r->present();
    EXPECT_GT(r->pixel(100, 100).r, 200) << "the object at " << at.x << ", " << at.y << " took the rest with it";
  }
  EXPECT_GT(r->pixel(600, 420).r, 200) << "back on the canvas, the object is drawn again";
}

}  // namespace
}  // namespace mesarion::testing
