/*
 * Owns libapriltag's 36h11 family object and turns a tag's code into black and white cells for
 * printing. A moved-from object holds null and may only be destroyed or assigned to before
 * codeCount(), the widths or cells() are used, because they read through the pointer.
 */
#include "camera/TagFamily.h"

#include <apriltag/apriltag.h>
#include <apriltag/tag36h11.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace mesarion::camera {

TagFamily::TagFamily() : family_(tag36h11_create()) {
  if (family_ == nullptr) throw std::runtime_error("tag36h11_create failed");
}

TagFamily::~TagFamily() {
  if (family_ != nullptr) tag36h11_destroy(family_);
}

TagFamily::TagFamily(TagFamily&& other) noexcept : family_(std::exchange(other.family_, nullptr)) {}

TagFamily& TagFamily::operator=(TagFamily&& other) noexcept {
  if (this != &other) {
    if (family_ != nullptr) tag36h11_destroy(family_);
    family_ = std::exchange(other.family_, nullptr);
  }
  return *this;
}

int TagFamily::codeCount() const { return static_cast<int>(family_->ncodes); }
int TagFamily::totalCells() const { return family_->total_width; }
int TagFamily::borderCells() const { return family_->width_at_border; }

std::vector<bool> TagFamily::cells(int id) const {
  if (id < 0 || id >= codeCount()) throw std::out_of_range("no tag " + std::to_string(id) + " in tag36h11");
  const int total = family_->total_width;
  const int border = family_->width_at_border;
  // The white ring outside the black square; the data bits lie inside the square,
  // their cell positions counted from its top-left corner.
  const int ring = (total - border) / 2;
  std::vector<bool> black(static_cast<std::size_t>(total * total), false);
  // The whole square starts black and each data bit then sets its own cell, so the cells no bit
  // claims stay black as the tag's frame.
  for (int y = ring; y < ring + border; ++y) {
    for (int x = ring; x < ring + border; ++x) black[static_cast<std::size_t>(y * total + x)] = true;
  }
  const std::uint64_t code = family_->codes[id];
  const std::uint32_t bits = family_->nbits;
  for (std::uint32_t i = 0; i < bits; ++i) {
    // The highest bit comes first: with 36 bits, i = 0 shifts by 35 and i = 35 by 0. A set bit is
    // a white cell.
    const bool white = ((code >> (bits - 1 - i)) & 1U) != 0;
    // With 10 cells in all and 8 in the square the ring is 1, so a bit at 1 lands in column 2 of
    // the whole tag.
    const int x = static_cast<int>(family_->bit_x[i]) + ring;
    const int y = static_cast<int>(family_->bit_y[i]) + ring;
    if (x < 0 || y < 0 || x >= total || y >= total) throw std::out_of_range("tag36h11 bit outside its tag");
    black[static_cast<std::size_t>(y * total + x)] = !white;
  }
  return black;
}

}  // namespace mesarion::camera
