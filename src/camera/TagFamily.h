// The tag family the cards and the mat carry (AprilTag 36h11), owned for the
// detector and for printing: one libapriltag family object. Move-only; any thread
// may read it once made.
#pragma once

#include <cstdint>
#include <vector>

struct apriltag_family;

namespace mesarion::camera {

class TagFamily {
 public:
  TagFamily();
  ~TagFamily();
  TagFamily(TagFamily&& other) noexcept;
  TagFamily& operator=(TagFamily&& other) noexcept;
  TagFamily(const TagFamily&) = delete;
  TagFamily& operator=(const TagFamily&) = delete;

  apriltag_family* get() const { return family_; }
  int codeCount() const;
  // Cells across the printed tag, its white ring included (10 for 36h11).
  int totalCells() const;
  // Cells across the black square (8 for 36h11).
  int borderCells() const;

  // The tag `id` as totalCells()² cells, row by row from the top left: true for
  // black. Built from the family's code bits, so what is printed is what the
  // detector decodes. Throws std::out_of_range for an id the family lacks.
  std::vector<bool> cells(int id) const;

 private:
  apriltag_family* family_ = nullptr;
};

}  // namespace mesarion::camera
