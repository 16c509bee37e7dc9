// Datagram to messages: a datagram is counted by the way it came, decoded, and its
// messages (those inside its bundles too, in order) handed on one by one.
#include <exception>
#include <stdexcept>
#include <string>

#include "osc/Console.h"
#include "tuio/TuioClient.h"

namespace mesarion::tuio {

using osc::OSCMessage;
using osc::OSCPacket;
using osc::PacketPtr;
using osc::Value;

void TuioClient::handleDatagram(osc::ByteSpan bytes, const osc::Endpoint& from, Clock::time_point receivedAt) {
  handleDatagram(bytes, from, receivedAt, Path::Direct);
}

// Counted where it arrives, before anything can go wrong with it: once, by its path.
void TuioClient::countArrival(Path path) {
  switch (path) {
    case Path::Table: tablePackets_.fetch_add(1); break;
    case Path::Local: localPackets_.fetch_add(1); break;
    case Path::Direct: directPackets_.fetch_add(1); break;
  }
}

void TuioClient::handleDatagram(osc::ByteSpan bytes, const osc::Endpoint& from, Clock::time_point receivedAt,
                                Path path) {
  countArrival(path);
  PacketPtr packet;
  if (!bytes.empty()) {
    try {
      packet = OSCPacket::Unpack(bytes);
    } catch (const std::exception& error) {
      osc::writeConsoleLine(error.what());
    }
  }
  if (!packet) {
    packetsDropped_.fetch_add(1);
    osc::writeConsoleLine("null packet");
    return;
  }
  const bool camera = handlePacket(*packet, PacketContext{from, receivedAt, nullptr, false, path == Path::Table});
  // Counted as the camera's only once it is known to be, and after its arrival was.
  if (camera && path == Path::Local) cameraPackets_.fetch_add(1);
}

void TuioClient::handlePacket(const OSCPacket& packet, const osc::Endpoint& from, Clock::time_point receivedAt) {
  countArrival(Path::Direct);
  handlePacket(packet, PacketContext{from, receivedAt});
}

bool TuioClient::handlePacket(const OSCPacket& packet, PacketContext context) {
  const std::lock_guard lock(messageSync);
  try {
    handleElement(packet, context, 0);
  } catch (const std::exception& error) {
    packetsDropped_.fetch_add(1);
    osc::writeConsoleLine(error.what());
  }
  releaseAfterFlood();
  return context.sender != nullptr && context.sender->source == kOwnCameraSource;
}

void TuioClient::processMessage(const OSCMessage& message) {
  directContext_.receivedAt = Clock::now();
  handleMessage(message, directContext_);
  releaseAfterFlood();
}

void TuioClient::handleElement(const OSCPacket& packet, PacketContext& context, int depth) {
  if (!packet.IsBundle()) {
    const auto* message = dynamic_cast<const OSCMessage*>(&packet);
    if (message == nullptr) {
      throw std::invalid_argument("TUIO packet is neither a message nor a bundle");
    }
    handleMessage(*message, context);
    return;
  }
  if (depth >= kMaxBundleDepth) {
    throw std::invalid_argument("TUIO bundles nested more than " + std::to_string(kMaxBundleDepth) + " deep");
  }
  for (const Value& element : packet.ValuesView()) {
    const auto* held = std::get_if<PacketPtr>(&element);
    if (held == nullptr || *held == nullptr) {
      throw std::invalid_argument("TUIO bundle element is not a packet");
    }
    handleElement(**held, context, depth + 1);
  }
}

}  // namespace mesarion::tuio
