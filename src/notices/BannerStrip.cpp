#include "notices/BannerStrip.h"

#include <algorithm>

#include "engine/sdl/Renderer.h"

namespace mesarion::notices {

namespace {

// Padding inside a row, each side.
constexpr float kPadding = 8.0F;
// The widest a character of the overlay font is on average, as a share of its size.
constexpr float kCharacterWidth = 0.58F;

std::size_t codePoints(const std::string& text) {
  std::size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// `text` cut to `count` code points, an ellipsis in place of the rest.
std::string cutTo(const std::string& text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == count) return text.substr(0, i) + "…";
  }
  return text;
}

}  // namespace

BannerStrip::Place BannerStrip::take(int rows) {
  places_.push_back({std::max(rows, 1), false});
  return places_.size() - 1;
}

void BannerStrip::show(Place place, bool shown) {
  if (place < places_.size()) places_[place].shown = shown;
}

int BannerStrip::firstRow(Place place) const {
  int row = 0;
  for (std::size_t i = 0; i < place && i < places_.size(); ++i) row += places_[i].shown ? places_[i].rows : 0;
  return row;
}

int BannerStrip::textSizeFor(const std::string& line) {
  const float room = kRight - kLeft - 2 * kPadding;
  const auto fits =
      static_cast<int>(room / (kCharacterWidth * static_cast<float>(std::max<std::size_t>(1, codePoints(line)))));
  return std::clamp(fits, kSmallestText, kLargestText);
}

void BannerStrip::drawLine(engine::Renderer& r, int row, const std::string& line, engine::Color background) {
  const int size = textSizeFor(line);
  const auto room = static_cast<std::size_t>((kRight - kLeft - 2 * kPadding) / (kCharacterWidth * size));
  const std::string shown = codePoints(line) > room ? cutTo(line, room - 1) : line;
  const float top = static_cast<float>(row) * kRowHeight;
  r.fillRect({kLeft, top, kRight - kLeft, kRowHeight}, background);
  r.drawText(shown, kLeft + kPadding, top + (kRowHeight - static_cast<float>(size)) / 2 - 2, size,
             {255, 255, 255, 255});
}

}  // namespace mesarion::notices
