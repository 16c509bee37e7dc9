#include "osc/OSCBundle.h"

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

#include "osc/OSCMessage.h"
#include "osc/RecyclingAllocator.h"

namespace mesarion::osc {

OSCBundle::OSCBundle(std::int64_t ts) : OSCPacket(BUNDLE), timestamp(ts) {}

std::shared_ptr<OSCBundle> OSCBundle::Unpack(ByteSpan bytes, std::size_t& start, std::int64_t end) {
  return unpackNested(bytesBefore(bytes, start, end), start, 0);
}

std::shared_ptr<OSCBundle> OSCBundle::unpackNested(ByteSpan bytes, std::size_t& start, int depth) {
  const std::size_t bundleStart = start;
  // The marker with its zero is exactly eight bytes: compared as one block when they
  // are all there, read as a string field otherwise.
  constexpr std::string_view kMarkerField("#bundle\0", 8);
  if (bytes.size() - start >= kMarkerField.size() &&
      std::memcmp(bytes.data() + start, kMarkerField.data(), kMarkerField.size()) == 0) {
    start += kMarkerField.size();
  } else if (unpackStringView(bytes, start) != std::string_view(BUNDLE)) {
    return nullptr;
  }
  if (depth >= kMaxNesting) {
    throwTooDeep(bundleStart);
  }
  auto bundle = std::allocate_shared<OSCBundle>(RecyclingAllocator<OSCBundle>{}, unpackLong(bytes, start));
  while (start < bytes.size()) {
    const std::size_t end = elementEnd(bytes, start);
    // Each element is read from its own bytes, so no read of it strays into the next,
    // and the next starts where the size says, wherever the decoding stopped.
    const ByteSpan element = bytes.first(end);
    // What Append does with a packet, and it drops an empty result the same way. An
    // element holds four bytes at least, so its first is there to test.
    if (element[start] != '#') {
      bundle->values.emplace_back(std::in_place_type<PacketPtr>, OSCMessage::Unpack(element, start));
    } else if (PacketPtr inner = unpackNested(element, start, depth + 1)) {
      bundle->values.emplace_back(std::in_place_type<PacketPtr>, std::move(inner));
    }
    start = end;
  }
  return bundle;
}

void OSCBundle::throwBadElementSize(std::size_t at, std::int32_t size, std::size_t room) {
  const char* const why = size < 0        ? "negative"
                          : size == 0     ? "zero"
                          : size % 4 != 0 ? "not a multiple of four"
                                          : "more than the bytes left";
  throw std::out_of_range("OSC bundle element size " + std::to_string(size) + " at position " + std::to_string(at) +
                          " is " + why + " (" + std::to_string(room) + " left)");
}

void OSCBundle::throwTooDeep(std::size_t at) {
  throw std::out_of_range("OSC bundle at position " + std::to_string(at) + " nests deeper than " +
                          std::to_string(kMaxNesting) + " bundles");
}

void OSCBundle::Append(Value value) {
  if (const auto* packet = std::get_if<PacketPtr>(&value); packet != nullptr && *packet != nullptr) {
    values.push_back(std::move(value));
  }
}

void OSCBundle::pack() {
  // Each element is encoded afresh first (its own bytes are kept), then the bundle
  // is sized and written in one pass.
  std::size_t size = fieldLength(asciiLength(address)) + 8;
  for (const Value& value : values) {
    const Bytes& elementBytes = std::get<PacketPtr>(value)->BinaryData();
    if (elementBytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
      throw std::length_error("OSC bundle element too large to encode");
    }
    size += 4 + elementBytes.size();
  }
  Bytes& data = freshBinaryData();
  data.resize(size);
  std::uint8_t* out = data.data();
  out += fieldLength(static_cast<std::size_t>(writeAscii(out, address) - out));
  // The time tag: OSC's "immediately" (seconds 0, fraction 1), as a tracker's frames
  // are to be applied on arrival. All zeros would be a moment in 1900, long past.
  out = writeBig32(out, 0);
  out = writeBig32(out, 1);
  for (const Value& value : values) {
    const Bytes& elementBytes = *std::get<PacketPtr>(value)->lastBinaryData();
    out = writeBig32(out, static_cast<std::uint32_t>(elementBytes.size()));
    std::memcpy(out, elementBytes.data(), elementBytes.size());
    out += elementBytes.size();
  }
}

}  // namespace mesarion::osc
