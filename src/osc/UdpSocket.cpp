#include "osc/UdpSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace mesarion::osc {

namespace {

// Takes errno before anything else can change it.
[[noreturn]] void throwSocketError(const char* call, std::string_view where) {
  const int error = errno;
  throw std::system_error(error, std::generic_category(), std::string(call).append(where));
}

// Owns a descriptor until it is handed over, so that a failure half-way closes it.
struct FdGuard {
  int fd;
  ~FdGuard() {
    if (fd >= 0) {
      ::close(fd);
    }
  }
  int release() noexcept { return std::exchange(fd, -1); }
};

}  // namespace

UdpSocket UdpSocket::bind(const std::string& address, std::int32_t port) {
  const std::string where = address + ":" + std::to_string(port);
  if (port < 0 || port > 65535) {
    throw std::invalid_argument("UDP port out of range: " + std::to_string(port));
  }
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1) {
    throw std::invalid_argument("not an IPv4 address: \"" + address + "\"");
  }
  FdGuard fd{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
  if (fd.fd < 0) {
    throwSocketError("socket for ", where);
  }
  // No SO_REUSEADDR: the port belongs to one socket at a time.
  if (::bind(fd.fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    throwSocketError("bind to ", where);
  }
  FdGuard wake{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
  if (wake.fd < 0) {
    throwSocketError("eventfd for ", where);
  }
  const int socketFd = fd.release();
  return UdpSocket(socketFd, wake.release());
}

UdpSocket::UdpSocket(UdpSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), wakeFd_(std::exchange(other.wakeFd_, -1)) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  if (this != &other) {
    closeAll();
    fd_ = std::exchange(other.fd_, -1);
    wakeFd_ = std::exchange(other.wakeFd_, -1);
  }
  return *this;
}

UdpSocket::~UdpSocket() { closeAll(); }

void UdpSocket::closeAll() noexcept {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (wakeFd_ >= 0) {
    ::close(wakeFd_);
    wakeFd_ = -1;
  }
}

std::size_t UdpSocket::receive(std::span<std::uint8_t> buffer) {
  // On Linux close() does not end a recvfrom() waiting on another thread, so the
  // wait covers the socket and the wake-up descriptor together.
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      throwSocketError("poll on UDP socket", "");
    }
    if ((fds[1].revents & POLLIN) != 0) {
      throw std::runtime_error("UDP socket closed while receiving");
    }
    if (fds[0].revents == 0) {
      continue;
    }
    const ssize_t got = ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT, nullptr, nullptr);
    if (got >= 0) {
      return static_cast<std::size_t>(got);
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      continue;
    }
    throwSocketError("recvfrom on UDP socket", "");
  }
}

void UdpSocket::wake() noexcept {
  if (wakeFd_ >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
  }
}

std::int32_t UdpSocket::localPort() const {
  sockaddr_in local{};
  socklen_t length = sizeof local;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    throwSocketError("getsockname on UDP socket", "");
  }
  return ntohs(local.sin_port);
}

}  // namespace mesarion::osc
