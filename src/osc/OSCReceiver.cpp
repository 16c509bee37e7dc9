#include "osc/OSCReceiver.h"

#include <array>
#include <exception>
#include <stdexcept>
#include <utility>

#include "osc/Console.h"
#include "osc/UdpSocket.h"

namespace mesarion::osc {

OSCReceiver::OSCReceiver(std::int32_t port, std::string address)
    : localPort(port), listenAddress(std::move(address)) {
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

}  // namespace mesarion::osc
