#include "osc/OSCReceiver.h"

#include <array>
#include <exception>
#include <stdexcept>
#include <utility>

#include "osc/Console.h"

namespace mesarion::osc {

OSCReceiver::OSCReceiver(std::int32_t port, std::string address) : localPort(port), listenAddress(std::move(address)) {
  Connect();
}

OSCReceiver::~OSCReceiver() { Close(); }

void OSCReceiver::Connect() {
  Close();
  auto socket = std::make_shared<UdpSocket>(UdpSocket::bind(listenAddress, localPort.load()));
  localPort.store(socket->localPort());
  const std::lock_guard lock(socketSync_);
  udpClient = std::move(socket);
}

void OSCReceiver::Close() {
  std::shared_ptr<UdpSocket> socket;
  {
    const std::lock_guard lock(socketSync_);
    socket = std::exchange(udpClient, nullptr);
  }
  // The descriptors close when the last reference goes: here, or when a waiting
  // Receive() has returned.
  if (socket) {
    socket->wake();
  }
}

bool OSCReceiver::IsOpen() const { return currentSocket() != nullptr; }

std::shared_ptr<UdpSocket> OSCReceiver::currentSocket() const {
  const std::lock_guard lock(socketSync_);
  return udpClient;
}

PacketPtr OSCReceiver::Receive() {
  try {
    const std::shared_ptr<UdpSocket> socket = currentSocket();
    if (!socket) {
      throw std::runtime_error("UDP socket is closed");
    }
    // On the stack: the receive thread owns it, and the decoded packet copies out
    // everything it keeps.
    std::array<std::uint8_t, kMaxDatagramSize> buffer;  // NOLINT(cppcoreguidelines-pro-type-member-init)
    const std::size_t size = socket->receive(buffer);
    if (size == 0) {
      return nullptr;
    }
    return OSCPacket::Unpack(ByteSpan(buffer.data(), size));
  } catch (const std::exception& error) {
    writeConsoleLine(error.what());
    return nullptr;
  }
}

std::optional<std::size_t> OSCReceiver::WaitAny(std::span<OSCReceiver* const> receivers,
                                                std::chrono::milliseconds timeout) {
  constexpr std::size_t kMaxReceivers = 4;
  if (receivers.size() > kMaxReceivers) {
    throw std::invalid_argument("WaitAny takes at most four receivers");
  }
  // Held for the whole wait, so that a Close() meanwhile wakes it instead of closing
  // a descriptor still being polled.
  std::array<std::shared_ptr<UdpSocket>, kMaxReceivers> held;
  std::array<UdpSocket*, kMaxReceivers> sockets{};
  for (std::size_t i = 0; i < receivers.size(); ++i) {
    held[i] = receivers[i]->currentSocket();
    if (!held[i]) {
      throw std::runtime_error("UDP socket is closed");
    }
    sockets[i] = held[i].get();
  }
  return UdpSocket::waitAny(std::span(sockets.data(), receivers.size()), timeout);
}

std::optional<OSCReceiver::Datagram> OSCReceiver::TakeDatagram(std::span<std::uint8_t> buffer) {
  const std::shared_ptr<UdpSocket> socket = currentSocket();
  if (!socket) {
    throw std::runtime_error("UDP socket is closed");
  }
  Datagram datagram;
  const std::optional<std::size_t> size = socket->tryReceive(buffer, datagram.from);
  if (!size) {
    return std::nullopt;
  }
  datagram.size = *size;
  return datagram;
}

}  // namespace mesarion::osc
