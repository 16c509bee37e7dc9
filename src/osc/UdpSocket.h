// One IPv4 UDP socket bound exclusively to a local address and port, with the event
// descriptor that wakes a receive waiting on it. Move-only; closes both descriptors
// when destroyed. receive() is for one thread at a time; wake() may be called from
// any thread while another waits in receive().
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "common/UniqueFd.h"

namespace mesarion::osc {

// Where a datagram came from: an IPv4 address and port, in host order.
struct Endpoint {
  std::uint32_t address = 0;
  std::uint16_t port = 0;

  bool operator==(const Endpoint&) const = default;
  // "a.b.c.d:port".
  std::string toString() const;
};

// An IPv4 address written as four decimal parts ("127.0.0.1"), as a socket address
// holds it (network order); nothing for anything else: a name, IPv6, or a part in
// octal or hexadecimal ("0127.0.0.1", which other tools read as 87.0.0.1). The one
// reading of address text in the game.
std::optional<std::uint32_t> parseIPv4(const std::string& text);

class UdpSocket {
 public:
  // Binds without address reuse, so a port that another socket holds (one of this
  // process included) fails with std::system_error. Port 0 lets the system choose.
  static UdpSocket bind(const std::string& address, std::int32_t port);

  UdpSocket(UdpSocket&& other) noexcept;
  UdpSocket& operator=(UdpSocket&& other) noexcept;
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;
  ~UdpSocket();

  // Blocks until one datagram arrives and copies it into `buffer`; returns its size,
  // 0 for an empty datagram. Throws std::system_error on a socket error and
  // std::runtime_error once wake() has been called.
  std::size_t receive(std::span<std::uint8_t> buffer);
  // Takes the datagram waiting, without blocking: its size (0 for an empty one) and
  // its sender, or none when nothing is waiting. Throws std::system_error on a
  // socket error.
  std::optional<std::size_t> tryReceive(std::span<std::uint8_t> buffer, Endpoint& from);
  // Makes the current and every later receive() end at once.
  void wake() noexcept;

  // Waits until one of the sockets has a datagram waiting and returns its index, or
  // none once `timeout` has passed. Throws std::runtime_error once one of them has
  // been woken, std::system_error on a wait error.
  static std::optional<std::size_t> waitAny(std::span<UdpSocket* const> sockets, std::chrono::milliseconds timeout);

  std::int32_t localPort() const;
  int get() const noexcept { return fd_.get(); }

 private:
  UdpSocket(int fd, int wakeFd) noexcept : fd_(fd), wakeFd_(wakeFd) {}
  void closeAll() noexcept;

  UniqueFd fd_;
  UniqueFd wakeFd_;
};

}  // namespace mesarion::osc
