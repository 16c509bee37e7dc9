// An 8-bit grey picture with its rows `stride` bytes apart, owned, and a view into
// one (a region of a frame is a view, never a copy). Value types; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mesarion::camera {

struct GreyView {
  const std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};

struct GreyImage {
  int width = 0;
  int height = 0;
  int stride = 0;
  std::vector<std::uint8_t> pixels;

  GreyImage() = default;
  GreyImage(int w, int h, std::uint8_t fill = 0)
      : width(w), height(h), stride(w), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}

  std::uint8_t& at(int x, int y) {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(x)];
  }
  std::uint8_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(x)];
  }
  GreyView view() const { return {pixels.data(), width, height, stride}; }
};

}  // namespace mesarion::camera
