#include "osc/OSCBundle.h"

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "osc/RecyclingAllocator.h"

namespace mesarion::osc {

OSCBundle::OSCBundle(std::int64_t ts) : OSCPacket(BUNDLE), timestamp(ts) {}

std::shared_ptr<OSCBundle> OSCBundle::Unpack(ByteSpan bytes, std::size_t& start, std::int64_t end) {
  if (unpackStringView(bytes, start) != std::string_view(BUNDLE)) {
    return nullptr;
  }
  auto bundle = std::allocate_shared<OSCBundle>(RecyclingAllocator<OSCBundle>{}, unpackLong(bytes, start));
  while (static_cast<std::int64_t>(start) < end) {
    const std::int32_t size = unpackInt(bytes, start);
    // The size bounds only a nested bundle's loop; decoding goes on wherever the
    // element stopped. A wrong size cannot lead a read astray: every read is checked
    // against the datagram itself.
    const std::int64_t elementEnd = static_cast<std::int64_t>(start) + size;
    // What Append does with a packet, and it drops an empty result the same way.
    if (PacketPtr element = OSCPacket::Unpack(bytes, start, elementEnd)) {
      bundle->values.emplace_back(std::in_place_type<PacketPtr>, std::move(element));
    }
  }
  return bundle;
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
  out += 8;  // the time tag, always zeros
  for (const Value& value : values) {
    const Bytes& elementBytes = *std::get<PacketPtr>(value)->lastBinaryData();
    out = writeBig32(out, static_cast<std::uint32_t>(elementBytes.size()));
    std::memcpy(out, elementBytes.data(), elementBytes.size());
    out += elementBytes.size();
  }
}

}  // namespace mesarion::osc
