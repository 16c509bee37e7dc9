// Draws a scene onto the 1280x720 reference canvas with SDL2: into a window
// (letterboxed) or off-screen into a surface that can be saved as PNG.
// Owns the SDL window, renderer, textures and fonts. Main thread only.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "common/Error.h"
#include "engine/Math.h"
#include "engine/Widgets.h"

namespace mesarion::engine {

class Scene;

// A failing SDL call, with SDL's message captured at once.
class SdlError : public ::mesarion::Error {
 public:
  using ::mesarion::Error::Error;
};

// Where on the canvas to draw, in canvas pixels from the top-left.
struct CanvasRect {
  float x = 0;
  float y = 0;
  float w = 0;
  float h = 0;
};

class Renderer {
 public:
  enum class Target { Window, Offscreen };
  struct Options {
    Target target = Target::Offscreen;
    bool fullscreen = false;
    std::string title = "Mesarion";
  };

  Renderer(const std::filesystem::path& assets, Options options);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Clears the canvas and draws every active object in tree order.
  void drawScene(const Scene& scene);
  // Shows the frame in the window; nothing off-screen.
  void present();
  void savePng(const std::filesystem::path& file);
  void toggleFullscreen();

  // Drawing for overlays, on top of the scene, in canvas pixels from the top-left.
  void fillRect(CanvasRect r, Color c);
  void drawPicture(const Picture& picture, CanvasRect r, Color tint = {});
  // Draws text with its top-left (or top-centre / top-right by align) at (x, y); returns its size.
  Vec2 drawText(const std::string& text, float x, float y, int size, Color c,
                TextAlign align = TextAlign::Left, bool bold = false);

  // The colour of one canvas pixel of the last frame, for tests of the off-screen target.
  Color pixel(int x, int y) const;
  // A window point (from SDL events) to a canvas point, origin bottom-left, y up.
  Vec2 windowToCanvas(int x, int y) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace mesarion::engine
