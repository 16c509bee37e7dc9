// One IPv4 UDP socket bound exclusively to a local address and port, with the event
// descriptor that wakes a receive waiting on it. Move-only; closes both descriptors
// when destroyed. receive() is for one thread at a time; wake() may be called from
// any thread while another waits in receive().
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace mesarion::osc {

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
  // Makes the current and every later receive() end at once.
  void wake() noexcept;

  std::int32_t localPort() const;
  int get() const noexcept { return fd_; }

 private:
  UdpSocket(int fd, int wakeFd) noexcept : fd_(fd), wakeFd_(wakeFd) {}
  void closeAll() noexcept;

  int fd_ = -1;
  int wakeFd_ = -1;
};

}  // namespace mesarion::osc
