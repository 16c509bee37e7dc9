#include <gtest/gtest.h>

#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "support/EngineFixture.h"

namespace mesarion::testing {
namespace {

using engine::Renderer;

// The rectangle leaves out x1 and y1. A pixel is dark when its three channels add up to less than
// 300 of 765, so pure red (255) would count as ink too; the measure suits scenes that hold nothing
// but text on the light background.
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

// The canvas is 720 high, so world y 620 is read at row 720 - 620 = 100, and world y 100 at row
// 620.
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
  // The background is high in green and the picture has almost none, so green tells the two apart;
  // red alone could not, as a light background is high in red too.
  EXPECT_LT(red.g, 50);
  // A tint multiplies the picture's colour: red tinted blue is black.
  const auto tinted = r.pixel(300, 620);
  EXPECT_LT(tinted.r + tinted.g + tinted.b, 60);
  const auto hidden = r.pixel(500, 360);
  // An inactive object leaves the background showing at its centre.
  EXPECT_GT(hidden.g, 200);
}

// The square covers columns 540 to 740 and rows 260 to 460. The points read lie 50 pixels from its
// centre on both axes, well inside a quadrant and away from the edges of the fill.
TEST(OffscreenRenderer, RadialFillCoversOnlyItsShare) {
  EngineFixture f({R"({ "objects": [
      { "name": "Barra", "position": [640, 360], "size": [200, 200],
        "image": { "picture": "rojo", "fill": "radial", "fillAmount": 0.25 } } ] })"},
                  {"rojo"});
  f.engine->loadSceneNow(0);
  Renderer r(f.assets.path(), Renderer::Options{});
  r.drawScene(f.scene());
  // A quarter from the top, clockwise: the upper-right quadrant only.
  EXPECT_GT(r.pixel(690, 310).r, 200);
  EXPECT_LT(r.pixel(690, 310).g, 50);
  // The quadrants before and after the filled one are read, so a fill that starts elsewhere, turns
  // the other way or covers too much is noticed.
  EXPECT_GT(r.pixel(590, 310).g, 200);
  EXPECT_GT(r.pixel(690, 410).g, 200);
}

// Both texts have the same size and box, and differ in the opening mark and the accent. The one
// with accents is centred on row 720 - 500 = 220 and the plain one on row 520, hence the two bands
// of 100 rows counted below.
TEST(OffscreenRenderer, SpanishTextShowsItsAccents) {
  EngineFixture f({R"({ "objects": [
      { "name": "Con", "position": [300, 500], "size": [400, 100], "text": { "text": "¿Cuántas?", "size": 60 } },
      { "name": "Sin", "position": [300, 200], "size": [400, 100], "text": { "text": " Cuantas?", "size": 60 } } ] })"});
  f.engine->loadSceneNow(0);
  Renderer r(f.assets.path(), Renderer::Options{});
  r.drawScene(f.scene());
  const int withAccents = darkPixels(r, 100, 170, 500, 270);
  const int without = darkPixels(r, 100, 470, 500, 570);
  // The plain text must have ink of its own, or the comparison that follows would say little about
  // the accents.
  EXPECT_GT(without, 500) << "the text was not drawn";
  EXPECT_GT(withAccents, without + 100) << "the accent and the opening mark add ink";
}

TEST(OffscreenRenderer, DrawsAFrameOnlyWhenThePictureChanged) {
  EngineFixture f({R"({ "objects": [
      { "name": "Rojo", "position": [100, 620], "size": [40, 40], "image": { "picture": "rojo" } },
      { "name": "Texto", "position": [600, 300], "size": [400, 100], "text": { "text": "Hola", "size": 40 } } ] })"},
                  {"rojo"});
  f.engine->loadSceneNow(0);
  Renderer r(f.assets.path(), Renderer::Options{});
  // Passes on what present() returns: true for a new frame, false when the picture is the same as
  // before.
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
  f.scene().find("Rojo")->setActive(false);
  EXPECT_TRUE(frame()) << "an object was hidden";
  // Hiding the object counts as one change; the frame after it is the same again.
  EXPECT_FALSE(frame());
  // The scene is unchanged here, so the comparison with the last frame would say there is nothing
  // to do; invalidate() makes the next frame count as new.
  r.invalidate();
  EXPECT_TRUE(frame()) << "the target lost its pixels";
}

TEST(OffscreenRenderer, AFullScreenOpaquePictureCoversTheCanvasAndLeavesNothingBehind) {
  EngineFixture f({R"({ "objects": [
      { "name": "Fondo", "position": [640, 360], "size": [1280, 720], "image": { "picture": "rojo" } },
      { "name": "Velo", "position": [200, 360], "size": [100, 100], "image": { "picture": "medio" } } ] })"},
                  {"rojo"});
  // Written before the scene is loaded and the renderer made, since the fixture was only asked for
  // the red picture.
  f.assets.write("art/medio.svg",
                 "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'><rect width='8' height='8' "
                 "fill='#00f' fill-opacity='0.5'/></svg>");
  f.engine->loadSceneNow(0);
  Renderer r(f.assets.path(), Renderer::Options{});
  r.drawScene(f.scene());
  r.present();
  // The veil covers columns 150 to 250, so the canvas centre shows the full-screen picture alone.
  const auto under = r.pixel(640, 360);
  EXPECT_GT(under.r, 200);
  EXPECT_LT(under.g + under.b, 40);
  // A translucent picture still blends with what is under it.
  const auto veiled = r.pixel(200, 360);
  // Half-opaque blue over red leaves about 128 of each. The range shuts out both a veil not drawn
  // (red 255) and one drawn as opaque (red 0).
  EXPECT_GT(veiled.r, 90);
  EXPECT_LT(veiled.r, 170);
  EXPECT_GT(veiled.b, 90);
  // Without the full-screen picture the canvas is cleared again.
  f.scene().find("Fondo")->setActive(false);
  r.drawScene(f.scene());
  r.present();
  const auto cleared = r.pixel(640, 360);
  // The red picture has almost no green or blue, so high values of both show that nothing of it
  // was left on the canvas.
  EXPECT_GT(cleared.g, 200);
  EXPECT_GT(cleared.b, 200);
}

}  // namespace
}  // namespace mesarion::testing
