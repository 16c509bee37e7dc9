/*
 * Replaces the global operator new and delete so that allocation requests pass through two
 * helpers, which tally them per thread before asking malloc or posix_memalign for memory. The
 * tallies only grow: a scope object turns counting on, remembers where they stood and reports the
 * difference. Frees are not tallied, so the numbers show requests made, not memory still held.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

// Plain thread-locals with constant initialisation: safe to touch from operator new.
thread_local bool counting = false;
thread_local std::uint64_t allocations = 0;
thread_local std::uint64_t bytes = 0;

// Runs before the memory is obtained, so a request that then fails is counted too.
void note(std::size_t size) noexcept {
  if (counting) {
    ++allocations;
    bytes += size;
  }
}

void* allocate(std::size_t size) {
  note(size);
  // malloc(0) may return null, which would look like a failure here, so one byte is requested; the
  // tally still gains one allocation of 0 bytes.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
  note(size);
  const auto a = static_cast<std::size_t>(alignment);
  void* p = nullptr;
  // posix_memalign rejects alignments below the pointer size: with 8-byte pointers, 4 is raised to
  // 8. Its memory is released by plain free.
  if (posix_memalign(&p, a < sizeof(void*) ? sizeof(void*) : a, size == 0 ? 1 : size) == 0) return p;
  throw std::bad_alloc();
}

}  // namespace

namespace mesarion::bench {

CountAllocations::CountAllocations() : start_{allocations, bytes} { counting = true; }
// Switches counting off rather than restoring the earlier state, so an inner scope would end the
// outer one's counting.
CountAllocations::~CountAllocations() { counting = false; }

// Started at 100 allocations and now at 103, this gives 3.
AllocationCount CountAllocations::read() const { return {allocations - start_.allocations, bytes - start_.bytes}; }

AllocationCount countedAllocations() { return {allocations, bytes}; }

}  // namespace mesarion::bench

// The replaced global allocation functions (every form, so that each delete
// meets the allocator of its new).
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
// The helper reports failure by throwing; uncaught, that would terminate the program at this
// noexcept boundary.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  try {
    return allocateAligned(size, a);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  try {
    return allocateAligned(size, a);
  } catch (...) {
    return nullptr;
  }
}

// Both helpers' memory goes back through free, so size and alignment arguments are ignored; null
// is a no-op.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
