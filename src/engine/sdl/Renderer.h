// Draws a scene onto the 1280x720 reference canvas with SDL2: into a window
// (letterboxed) or off-screen into a surface that can be saved as PNG.
// Owns the SDL window, renderer, textures and fonts. Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "common/Error.h"
#include "engine/Math.h"
#include "engine/Widgets.h"

namespace mesarion::engine {

class Scene;
class SceneObject;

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

  // Starts a frame: the canvas cleared, then every active object in tree order. The
  // drawing calls below add to it; present() (or reading pixels) sends it to the target.
  void drawScene(const Scene& scene);
  // Draws the frame and shows it in the window, unless it is the frame already shown
  // at the same output size; true when it drew.
  bool present();
  // The next frame is drawn even when unchanged: the window's pixels were lost (exposed).
  void invalidate();
  // Makes the pictures and texts of every object of the scene, shown or hidden, at the
  // sizes they are drawn, so that the first frames of a scene do not pay for them.
  void prepare(const Scene& scene);
  // Notes the pictures of a scene (one not shown yet) to be made later, a few at a
  // time, by prepareQueued.
  void queuePictures(const Scene& scene);
  // Makes noted pictures until `budget` has passed (at least one); true while some remain.
  bool prepareQueued(std::chrono::microseconds budget);
  void savePng(const std::filesystem::path& file);
  void toggleFullscreen();
  // The window's icon from a PNG file; false (and the default icon) when it cannot be read.
  bool setIcon(const std::filesystem::path& png);
  void showPointer(bool shown);
  // After any change of the window or its display: the drawing takes the size the
  // window really has (the canvas letterboxed in it).
  void followWindowSize();
  // The size in pixels the frame is drawn at: the window's, or the canvas off-screen.
  Vec2 drawingSize() const;
  // Where the canvas lies in the drawing, in drawing pixels.
  CanvasRect canvasArea() const;
  // The SDL id of the window, 0 off-screen.
  std::uint32_t windowId() const;

  // Drawing for overlays, on top of the scene, in canvas pixels from the top-left.
  void fillRect(CanvasRect r, Color c);
  void drawPicture(const Picture& picture, CanvasRect r, Color tint = {});
  // Draws text with its top-left (or top-centre / top-right by align) at (x, y); returns its size.
  Vec2 drawText(const std::string& text, float x, float y, int size, Color c, TextAlign align = TextAlign::Left,
                bool bold = false);

  // How an object's text is drawn once wrapped and fitted into its box: the size
  // of its lines together (as wide as the box when wrapped) and the font size it
  // was set at. Zeros for an object without text.
  struct FittedText {
    Vec2 size;
    int fontSize = 0;
  };
  FittedText fittedText(const SceneObject& o);

  // What the kept textures hold: how many, and their pixels' bytes.
  struct CacheUse {
    std::size_t texts = 0;
    std::size_t textBytes = 0;
    std::size_t pictures = 0;
    std::size_t pictureBytes = 0;
  };
  CacheUse cacheUse() const;

  // The colour of one canvas pixel of the last frame, for tests of the off-screen target.
  Color pixel(int x, int y) const;
  // A window point (from SDL events) to a canvas point, origin bottom-left, y up.
  Vec2 windowToCanvas(int x, int y) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace mesarion::engine
