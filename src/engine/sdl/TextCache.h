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
};

class TextCache {
 public:
  // Text textures are kept while their text is unchanged; past this many the cache starts over.
  static constexpr std::size_t kMaxCachedTexts = 512;

  // Finds the regular and bold font files.
  void findFonts();
  // The renderer the textures are made for.
  void attach(SDL_Renderer* renderer) { renderer_ = renderer; }

  // The texture of a text and its size. With a box (wrap > 0) the lines are broken
  // at its width and aligned within it as the text asks, and a text taller than the
  // box is set smaller until it fits, so that it never runs over the frame it sits in.
  // nullptr for an empty text or one that cannot be made.
  const TextTexture* text(const std::string& s, int size, bool bold, Color c, int wrap, TextAlign align, int boxHeight);

  bool full() const { return texts_.size() >= kMaxCachedTexts; }
  // Only between frames: a frame being drawn holds the textures.
  void clear() { texts_.clear(); }

 private:
  TTF_Font* font(int size, bool bold);
  int widestWord(const std::string& s, int size, bool bold);
  SurfacePtr render(const std::string& s, int size, bool bold, Color c, int wrap, TextAlign align);

  SDL_Renderer* renderer_ = nullptr;
  // Looked up by a key of references (std::less<>), so a frame that draws the same
  // texts copies none of them.
  std::map<std::tuple<std::string, int, bool, std::uint32_t, int, int>, TextTexture, std::less<>> texts_;
  std::map<std::pair<int, bool>, FontPtr> fonts_;
  std::string regularFont_;
  std::string boldFont_;
  bool warnedFont_ = false;
};

}  // namespace mesarion::engine::sdl
