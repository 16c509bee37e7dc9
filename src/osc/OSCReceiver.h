// Owns the UDP socket of the tangible input and turns each datagram into an OSC
// packet. Receive() runs on one receive thread; Connect(), Close() and the getters
// may be called from another thread, and Close() ends a Receive() that is waiting.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "osc/OSCPacket.h"
#include "osc/UdpSocket.h"

namespace mesarion::osc {

class OSCReceiver {
 public:
  // TUIO carries no authentication, so by default only a tracker on this machine can
  // reach the port; "0.0.0.0" (or one interface's address) opens it to the network.
  static constexpr const char* kDefaultListenAddress = "127.0.0.1";
  // The largest UDP datagram: nothing that arrives is cut short.
  static constexpr std::size_t kMaxDatagramSize = 65535;

  // Stores the port and connects; a failure to open the socket leaves the
  // constructor with that error. Port 0 lets the system choose a free port, which
  // is then kept so that Connect() binds it again.
  explicit OSCReceiver(std::int32_t localPort, std::string listenAddress = kDefaultListenAddress);
  ~OSCReceiver();
  OSCReceiver(const OSCReceiver&) = delete;
  OSCReceiver& operator=(const OSCReceiver&) = delete;

  // Closes any open socket, then binds a new one exclusively. Errors go to the
  // caller and leave the receiver closed.
  void Connect();
  void Close();
  // Waits for one datagram and decodes it. Null for an empty datagram, and, with a
  // console line, for any socket or decoding error.
  PacketPtr Receive();

  // A datagram taken by TakeDatagram: its bytes lie in the caller's buffer.
  struct Datagram {
    std::size_t size = 0;
    Endpoint from;
  };
  // Waits until one of the receivers has a datagram waiting and returns its index,
  // or none once `timeout` has passed. Throws std::runtime_error when one of them is
  // closed or is closed while waiting, std::system_error on a socket error.
  static std::optional<std::size_t> WaitAny(std::span<OSCReceiver* const> receivers, std::chrono::milliseconds timeout);
  // Takes the datagram waiting, without blocking; none when nothing is waiting.
  // Throws as WaitAny does.
  std::optional<Datagram> TakeDatagram(std::span<std::uint8_t> buffer);

  bool IsOpen() const;
  std::int32_t LocalPort() const noexcept { return localPort.load(); }
  const std::string& ListenAddress() const noexcept { return listenAddress; }

 private:
  std::shared_ptr<UdpSocket> currentSocket() const;

  // Guards only the handle itself, never a wait: Receive() takes its own reference
  // to the socket, so Close() can wake it and let go of the socket without racing a
  // descriptor that is still in use.
  mutable std::mutex socketSync_;
  std::shared_ptr<UdpSocket> udpClient;
  std::atomic<std::int32_t> localPort;
  const std::string listenAddress;
};

}  // namespace mesarion::osc
