// An allocator for the packets that decoding makes: single objects come from, and go
// back to, a short list of free blocks kept per thread and per block size. Decoding a
// tracker's datagram makes a dozen same-sized packets and frees them together a moment
// later, more than the C library's own per-thread cache holds. Stateless and safe on
// any thread: a block freed on another thread joins that thread's list.
#pragma once

#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define MESARION_OSC_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MESARION_OSC_ASAN 1
#endif
#endif

namespace mesarion::osc {

namespace detail {

struct FreeBlocks {
  void* head = nullptr;
  std::size_t count = 0;
  bool closed = false;  // the thread is ending: blocks go straight back to the heap
};

// Returns the thread's blocks to the heap when the thread ends.
struct FreeBlocksDrain {
  FreeBlocks& blocks;
  explicit FreeBlocksDrain(FreeBlocks& list) noexcept : blocks(list) {}
  FreeBlocksDrain(const FreeBlocksDrain&) = delete;
  FreeBlocksDrain& operator=(const FreeBlocksDrain&) = delete;
  ~FreeBlocksDrain() {
    while (blocks.head != nullptr) {
      void* next = *static_cast<void**>(blocks.head);
      ::operator delete(blocks.head);
      blocks.head = next;
    }
    blocks.count = 0;
    blocks.closed = true;
  }
};

template <std::size_t Size>
FreeBlocks& freeBlocks() {
  // Trivially destructible, so that it can still be asked after the drain has run.
  thread_local FreeBlocks blocks;
  thread_local FreeBlocksDrain drain{blocks};
  return blocks;
}

}  // namespace detail

template <class T>
class RecyclingAllocator {
 public:
  using value_type = T;
  // More than the packets of the largest frame a table sends. None under
  // AddressSanitizer, so that it still sees every use of a freed packet.
#ifdef MESARION_OSC_ASAN
  static constexpr std::size_t kMaxFreeBlocks = 0;
#else
  static constexpr std::size_t kMaxFreeBlocks = 64;
#endif

  RecyclingAllocator() = default;
  template <class U>
  RecyclingAllocator(const RecyclingAllocator<U>& /*other*/) noexcept {}  // NOLINT(google-explicit-constructor)

  T* allocate(std::size_t n) {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    static_assert(sizeof(T) >= sizeof(void*));
    if (n == 1) {
      detail::FreeBlocks& blocks = detail::freeBlocks<sizeof(T)>();
      if (blocks.head != nullptr) {
        void* block = blocks.head;
        blocks.head = *static_cast<void**>(block);
        --blocks.count;
        return static_cast<T*>(block);
      }
    }
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }

  void deallocate(T* pointer, std::size_t n) noexcept {
    if (n == 1) {
      detail::FreeBlocks& blocks = detail::freeBlocks<sizeof(T)>();
      if (!blocks.closed && blocks.count < kMaxFreeBlocks) {
        ::new (static_cast<void*>(pointer)) void*(blocks.head);
        blocks.head = pointer;
        ++blocks.count;
        return;
      }
    }
    ::operator delete(pointer);
  }

  friend bool operator==(const RecyclingAllocator& /*a*/, const RecyclingAllocator& /*b*/) noexcept { return true; }
};

}  // namespace mesarion::osc
