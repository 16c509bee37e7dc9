// Counts the heap allocations made through operator new on the calling thread
// while counting is on. The program that links AllocationCounter.cpp has its
// global operator new and delete replaced by counting ones over malloc and free;
// SDL and other C libraries allocate with malloc and are not seen. Each thread
// counts for itself.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mesarion::bench {

struct AllocationCount {
  std::uint64_t allocations = 0;
  std::uint64_t bytes = 0;

  AllocationCount& operator+=(const AllocationCount& other) {
    allocations += other.allocations;
    bytes += other.bytes;
    return *this;
  }
};

// Counting on this thread from construction to read(); scopes do not nest.
class CountAllocations {
 public:
  CountAllocations();
  ~CountAllocations();
  CountAllocations(const CountAllocations&) = delete;
  CountAllocations& operator=(const CountAllocations&) = delete;

  AllocationCount read() const;

 private:
  AllocationCount start_;
};

// Everything counted on this thread so far.
AllocationCount countedAllocations();

}  // namespace mesarion::bench
