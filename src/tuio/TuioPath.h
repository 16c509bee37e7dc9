// The latest positions of a tracked entity, oldest first, at most `Capacity`. The
// first two are kept inside the object, so an entity that is made, moved once and
// dropped (a frame's pending `set`) never touches the heap; a longer path moves
// into a ring that, once full, is overwritten in place. A value type.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "tuio/TuioPoint.h"
#include "tuio/TuioTime.h"

namespace mesarion::tuio {

template <std::size_t Capacity>
class TuioPath {
  static_assert(Capacity >= 2);

 public:
  std::size_t size() const noexcept { return size_; }
  // The i-th point, oldest first; i < size().
  TuioPoint operator[](std::size_t i) const {
    const Stamp& s = stamp(i);
    return {s.time, s.x, s.y};
  }
  TuioPoint front() const { return (*this)[0]; }
  TuioPoint back() const { return (*this)[size_ - 1]; }

  void push(const TuioTime& time, float x, float y) {
    const Stamp s{time, x, y};
    if (ring_.empty() && size_ < near_.size()) {
      near_[size_++] = s;
      return;
    }
    if (ring_.empty()) {
      ring_.reserve(Capacity);
      ring_.assign(near_.begin(), near_.end());
    }
    if (ring_.size() < Capacity) {
      ring_.push_back(s);
      ++size_;
      return;
    }
    ring_[oldest_] = s;
    oldest_ = (oldest_ + 1) % Capacity;
  }

 private:
  struct Stamp {
    TuioTime time;
    float x = 0;
    float y = 0;
  };

  const Stamp& stamp(std::size_t i) const {
    if (ring_.empty()) return near_[i];
    // Until the ring is full its oldest point is its first, and a constant divisor
    // costs no division.
    return ring_[(oldest_ + i) % Capacity];
  }

  std::array<Stamp, 2> near_{};
  std::vector<Stamp> ring_;
  std::size_t size_ = 0;
  std::size_t oldest_ = 0;  // in the ring, once it is full
};

}  // namespace mesarion::tuio
