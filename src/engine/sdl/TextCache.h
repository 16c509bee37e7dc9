// Texts as textures, made once while a text stays the same, and the fonts they
// are set in (the system's DejaVu Sans). A text given a box is wrapped at its
// width and set smaller until it fits. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "engine/Widgets.h"
#include "engine/sdl/SdlHandles.h"

namespace mesarion::engine::sdl {

struct TextTexture {
  TexturePtr texture;
  Vec2 extent;
  // The size the text was set at once fitted into its box.
  int fontSize = 0;
  // Its pixels' bytes, and the last frame that drew it.
  std::size_t bytes = 0;
  std::uint64_t lastUsed = 0;
};

class TextCache {
 public:
  // Text textures are kept while their text is unchanged. Texts that change (a timer,
  // a percentage, a count) leave a texture behind at every change, so past this many,
  // or this many bytes of pixels, the texts drawn longest ago go.
  static constexpr std::size_t kMaxCachedTexts = 512;
  static constexpr std::size_t kMaxCachedTextBytes = std::size_t{24} << 20;

  // Finds the regular and bold font files.
  void findFonts();
  // The renderer the textures are made for.
  void attach(SDL_Renderer* renderer) { renderer_ = renderer; }

  // The texture of a text and its size. With a box (wrap > 0) the lines are broken
  // at its width and aligned within it as the text asks, and a text taller than the
  // box is set smaller until it fits, so that it never runs over the frame it sits in.
  // nullptr for an empty text or one that cannot be made.
  const TextTexture* text(const std::string& s, int size, bool bold, Color c, int wrap, TextAlign align, int boxHeight);

  // Only between frames (a frame being drawn holds the textures): ends the frame, and
  // when the cache is past its limits lets go of the texts drawn longest ago, down to
  // three quarters of them; never one the frame just ended drew. True when it let go
  // of any.
  bool endFrame();
  std::size_t size() const { return texts_.size(); }
  std::size_t bytes() const { return bytes_; }

 private:
  TTF_Font* font(int size, bool bold);
  int widestWord(const std::string& s, int size, bool bold);
  SurfacePtr render(const std::string& s, int size, bool bold, Color c, int wrap, TextAlign align);

  SDL_Renderer* renderer_ = nullptr;
  // Looked up by a key of references (std::less<>), so a frame that draws the same
  // texts copies none of them.
  std::map<std::tuple<std::string, int, bool, std::uint32_t, int, int>, TextTexture, std::less<>> texts_;
  std::map<std::pair<int, bool>, FontPtr> fonts_;
  std::size_t bytes_ = 0;
  std::uint64_t frame_ = 1;
  std::string regularFont_;
  std::string boldFont_;
  bool warnedFont_ = false;
};

}  // namespace mesarion::engine::sdl
