#include "osc/OSCSender.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "osc/UdpSocket.h"

namespace mesarion::osc {

OSCSender::OSCSender(const std::string& host, std::int32_t port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  const auto address = parseIPv4(host);
  if (port < 1 || port > 65535 || !address) {
    throw std::system_error(EINVAL, std::generic_category(), "not an IPv4 address and port: " + host);
  }
  to.sin_addr.s_addr = *address;
  fd_.reset(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd_.valid()) throw std::system_error(errno, std::generic_category(), "socket");
  // Connected, so each send names no address and a closed port shows up as an error.
  if (connect(fd_.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
    const int err = errno;
    fd_.reset();
    throw std::system_error(err, std::generic_category(), "connect to " + host);
  }
}

OSCSender::~OSCSender() = default;

bool OSCSender::Send(std::span<const std::uint8_t> datagram) {
  return send(fd_.get(), datagram.data(), datagram.size(), MSG_DONTWAIT) == static_cast<ssize_t>(datagram.size());
}

FollowingSender::FollowingSender(std::string host, std::function<std::int32_t()> port, Failure onFailure)
    : host_(std::move(host)), port_(std::move(port)), onFailure_(std::move(onFailure)) {}

FollowingSender::~FollowingSender() = default;

OSCSender* FollowingSender::current() {
  const std::int32_t port = port_ ? port_() : 0;
  if (port != openPort_) {
    sender_.reset();
    // Recorded before the attempt, so a port that fails is reported once and yields null until the
    // number changes.
    openPort_ = port;
    if (port > 0) {
      try {
        sender_ = std::make_unique<OSCSender>(host_, port);
      } catch (const std::exception& e) {
        if (onFailure_) onFailure_(e);
      }
    }
  }
  return sender_.get();
}

}  // namespace mesarion::osc
