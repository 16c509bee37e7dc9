#include "osc/OSCBundle.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "osc/RecyclingAllocator.h"

namespace mesarion::osc {

namespace {

// The smallest element: a size field and an 8-byte message.
constexpr std::size_t kSmallestElement = 12;

}  // namespace

// A guess at the number of elements from their size fields, only to reserve room: it
// reads no byte outside the datagram, and a wrong size only makes a wrong guess.
std::size_t OSCBundle::countElements(ByteSpan bytes, std::size_t start, std::int64_t end) {
  const std::int64_t stop = std::min(end, static_cast<std::int64_t>(bytes.size()));
  const std::size_t most = bytes.size() / kSmallestElement + 1;
  std::size_t count = 0;
  auto at = static_cast<std::int64_t>(start);
  while (at + 4 <= stop && count < most) {
    std::size_t position = static_cast<std::size_t>(at);
    const std::int32_t size = unpackInt(bytes, position);
    if (size < 0) {
      break;
    }
    at = static_cast<std::int64_t>(position) + size;
    ++count;
  }
  return count;
}

OSCBundle::OSCBundle(std::int64_t ts) : OSCPacket(BUNDLE), timestamp(ts) {}

std::shared_ptr<OSCBundle> OSCBundle::Unpack(ByteSpan bytes, std::size_t& start, std::int64_t end) {
  if (unpackStringView(bytes, start) != std::string_view(BUNDLE)) {
    return nullptr;
  }
  auto bundle = std::allocate_shared<OSCBundle>(RecyclingAllocator<OSCBundle>{}, unpackLong(bytes, start));
  bundle->values.reserve(countElements(bytes, start, end));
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
  Bytes& data = freshBinaryData();
  packString(data, address);
  padNull(data);
  addBytes(data, packLong(0));
  for (const Value& value : values) {
    const auto& element = std::get<PacketPtr>(value);
    const Bytes& elementBytes = element->BinaryData();
    if (elementBytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
      throw std::length_error("OSC bundle element too large to encode");
    }
    addBytes(data, packInt(static_cast<std::int32_t>(elementBytes.size())));
    addBytes(data, elementBytes);
  }
}

}  // namespace mesarion::osc
