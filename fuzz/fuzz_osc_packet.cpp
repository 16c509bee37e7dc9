// Arbitrary datagrams into the OSC decoder and, message by message, into a TUIO
// client. Any read past the buffer, undefined behaviour or escaping exception is a
// finding; so is a decoded packet that does not survive encoding and decoding again.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "osc/OSCMessage.h"
#include "osc/OSCPacket.h"
#include "tuio/TuioClient.h"

namespace {

using mesarion::osc::OSCMessage;
using mesarion::osc::OSCPacket;
using mesarion::osc::PacketPtr;
using mesarion::tuio::TuioClient;

// Every message of the packet, nested bundles included, one at a time: an error ends
// only its own message here, so later messages are reached too.
void feedMessages(TuioClient& client, const OSCPacket& packet) {
  if (!packet.IsBundle()) {
    try {
      client.processMessage(dynamic_cast<const OSCMessage&>(packet));
    } catch (const std::exception&) {
      // A malformed TUIO message is an error the receive loop reports; not a finding.
    }
    return;
  }
  for (const auto& element : packet.ValuesView()) {
    if (const auto* inner = std::get_if<PacketPtr>(&element); inner != nullptr && *inner != nullptr) {
      feedMessages(client, **inner);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  PacketPtr packet;
  try {
    packet = OSCPacket::Unpack(mesarion::osc::ByteSpan(data, size));
  } catch (const std::out_of_range&) {
    return 0;  // a short or malformed datagram: the decoder's out-of-range error, not a finding
  }
  if (!packet) {
    return 0;
  }

  // What we decoded, we encode; what we encode, we decode to the same bytes again.
  const mesarion::osc::Bytes once = packet->BinaryData();
  const PacketPtr again = OSCPacket::Unpack(once);
  if (!again || again->BinaryData() != once) {
    __builtin_trap();
  }

  // The receive loop's path (the packet ends at its first error), then every message
  // on a second client.
  TuioClient loopClient;
  loopClient.handlePacket(*packet);
  TuioClient messageClient;
  feedMessages(messageClient, *packet);
  return 0;
}
