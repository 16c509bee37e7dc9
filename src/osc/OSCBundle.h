// An OSC bundle: a time tag and the packets it holds (shared with whoever else holds
// them). One thread at a time builds, decodes or reads a bundle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "osc/OSCPacket.h"

namespace mesarion::osc {

class OSCBundle : public OSCPacket {
 public:
  static constexpr const char* BUNDLE = "#bundle";
  // The most bundles a datagram nests, the outermost counted: a tracker nests none,
  // and a bound keeps a hostile datagram from exhausting the stack.
  static constexpr int kMaxNesting = 8;

  OSCBundle() : OSCBundle(0) {}
  explicit OSCBundle(std::int64_t ts);

  // Decodes one bundle at `start`, its elements until `end`, each within the size it
  // declares. Null when the first string is not exactly "#bundle" (`start` then
  // stands just after that string).
  static std::shared_ptr<OSCBundle> Unpack(ByteSpan bytes, std::size_t& start, std::int64_t end);

  std::int64_t getTimeStamp() const noexcept { return timestamp; }

  // Keeps packets only; anything else, an empty value included, is ignored.
  void Append(Value value) override;
  bool IsBundle() const override { return true; }
  // The time tag is always written as OSC's "immediately" (0 seconds, fraction 1),
  // whatever `timestamp` holds.
  void pack() override;

 protected:
  std::int64_t timestamp = 0;

 private:
  friend class OSCPacket;

  // Unpack for a bundle that `depth` bundles hold, its elements until the end of
  // `bytes`.
  static std::shared_ptr<OSCBundle> unpackNested(ByteSpan bytes, std::size_t& start, int depth);
  // Reads the size of the element at `start`, moves `start` past it and returns
  // where the element ends. Inline: it runs once per element.
  static std::size_t elementEnd(ByteSpan bytes, std::size_t& start) {
    const std::size_t sizeAt = start;
    const auto size = static_cast<std::uint32_t>(unpackInt(bytes, start));
    const std::size_t room = bytes.size() - start;  // unpackInt leaves `start` within the bytes
    // One test for a negative size (its top bit) and for one not a multiple of four;
    // an element holds a packet, so it is never empty.
    if ((size & 0x80000003U) != 0 || size == 0 || size > room) {
      throwBadElementSize(sizeAt, static_cast<std::int32_t>(size), room);
    }
    return start + size;
  }
  [[noreturn]] static void throwBadElementSize(std::size_t at, std::int32_t size, std::size_t room);
  [[noreturn]] static void throwTooDeep(std::size_t at);
};

}  // namespace mesarion::osc
