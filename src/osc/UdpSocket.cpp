#include "osc/UdpSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <string_view>
#include <algorithm>
#include <system_error>
#include <utility>

namespace mesarion::osc {

namespace {

// Takes errno before anything else can change it.
[[noreturn]] void throwSocketError(const char* call, std::string_view where) {
  const int error = errno;
  throw std::system_error(error, std::generic_category(), std::string(call).append(where));
}

}  // namespace

std::optional<std::uint32_t> parseIPv4(const std::string& text) {
  in_addr address{};
  // inet_pton takes exactly four decimal parts, unlike inet_aton.
  if (::inet_pton(AF_INET, text.c_str(), &address) != 1) return std::nullopt;
  return address.s_addr;
}

UdpSocket UdpSocket::bind(const std::string& address, std::int32_t port) {
  const std::string where = address + ":" + std::to_string(port);
  if (port < 0 || port > 65535) {
    throw std::invalid_argument("UDP port out of range: " + std::to_string(port));
  }
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(static_cast<std::uint16_t>(port));
  const auto parsed = parseIPv4(address);
  if (!parsed) throw std::invalid_argument("not an IPv4 address: \"" + address + "\"");
  local.sin_addr.s_addr = *parsed;
  // Owned until handed over, so that a failure half-way closes it.
  UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) {
    throwSocketError("socket for ", where);
  }
  // No SO_REUSEADDR: the port belongs to one socket at a time.
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    throwSocketError("bind to ", where);
  }
  UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake.valid()) {
    throwSocketError("eventfd for ", where);
  }
  const int socketFd = fd.release();
  return UdpSocket(socketFd, wake.release());
}

UdpSocket::UdpSocket(UdpSocket&& other) noexcept = default;

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  if (this != &other) {
    closeAll();
    fd_ = std::move(other.fd_);
    wakeFd_ = std::move(other.wakeFd_);
  }
  return *this;
}

UdpSocket::~UdpSocket() { closeAll(); }

void UdpSocket::closeAll() noexcept {
  fd_.reset();
  wakeFd_.reset();
}

std::size_t UdpSocket::receive(std::span<std::uint8_t> buffer) {
  // On Linux close() does not end a recvfrom() waiting on another thread, so the
  // wait covers the socket and the wake-up descriptor together.
  for (;;) {
    pollfd fds[2] = {{fd_.get(), POLLIN, 0}, {wakeFd_.get(), POLLIN, 0}};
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
    const ssize_t got = ::recvfrom(fd_.get(), buffer.data(), buffer.size(), MSG_DONTWAIT, nullptr, nullptr);
    if (got >= 0) {
      return static_cast<std::size_t>(got);
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      continue;
    }
    throwSocketError("recvfrom on UDP socket", "");
  }
}

std::optional<std::size_t> UdpSocket::tryReceive(std::span<std::uint8_t> buffer, Endpoint& from) {
  for (;;) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    const ssize_t got =
        ::recvfrom(fd_.get(), buffer.data(), buffer.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&peer), &length);
    if (got >= 0) {
      from = {ntohl(peer.sin_addr.s_addr), ntohs(peer.sin_port)};
      return static_cast<std::size_t>(got);
    }
    if (errno == EINTR) {
      continue;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      return std::nullopt;
    }
    throwSocketError("recvfrom on UDP socket", "");
  }
}

std::optional<std::size_t> UdpSocket::waitAny(std::span<UdpSocket* const> sockets, std::chrono::milliseconds timeout) {
  // Two descriptors a socket: the socket itself and its wake-up descriptor.
  constexpr std::size_t kMaxSockets = 4;
  if (sockets.size() > kMaxSockets) {
    throw std::invalid_argument("waitAny takes at most " + std::to_string(kMaxSockets) + " sockets");
  }
  std::array<pollfd, 2 * kMaxSockets> fds{};
  for (std::size_t i = 0; i < sockets.size(); ++i) {
    fds[2 * i] = {sockets[i]->fd_.get(), POLLIN, 0};
    fds[2 * i + 1] = {sockets[i]->wakeFd_.get(), POLLIN, 0};
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const int ready = ::poll(fds.data(), 2 * sockets.size(), static_cast<int>(std::max<std::int64_t>(0, left.count())));
    if (ready < 0) {
      if (errno == EINTR) {
        continue;
      }
      throwSocketError("poll on UDP sockets", "");
    }
    if (ready == 0) {
      return std::nullopt;
    }
    for (std::size_t i = 0; i < sockets.size(); ++i) {
      if ((fds[2 * i + 1].revents & POLLIN) != 0) {
        throw std::runtime_error("UDP socket closed while receiving");
      }
    }
    for (std::size_t i = 0; i < sockets.size(); ++i) {
      if (fds[2 * i].revents != 0) {
        return i;
      }
    }
  }
}

std::string Endpoint::toString() const {
  // Highest byte first: 0x01020304 gives the parts 1, 2, 3 and 4. The first needs no mask, as the
  // shift leaves only eight bits.
  return std::to_string(address >> 24U) + "." + std::to_string((address >> 16U) & 0xFFU) + "." +
         std::to_string((address >> 8U) & 0xFFU) + "." + std::to_string(address & 0xFFU) + ":" + std::to_string(port);
}

void UdpSocket::wake() noexcept {
  if (wakeFd_.valid()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd_.get(), &one, sizeof one);
  }
}

std::int32_t UdpSocket::localPort() const {
  sockaddr_in local{};
  socklen_t length = sizeof local;
  if (::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    throwSocketError("getsockname on UDP socket", "");
  }
  return ntohs(local.sin_port);
}

}  // namespace mesarion::osc
