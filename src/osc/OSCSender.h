// Sends datagrams to one IPv4 host and port from an unbound UDP socket. Owns the
// socket; one thread at a time.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace mesarion::osc {

class OSCSender {
 public:
  // Throws std::system_error when the socket cannot be made or the address is not IPv4.
  OSCSender(const std::string& host, std::int32_t port);
  ~OSCSender();
  OSCSender(const OSCSender&) = delete;
  OSCSender& operator=(const OSCSender&) = delete;

  // False when the datagram could not be sent (nobody listening is not an error for UDP).
  bool Send(std::span<const std::uint8_t> datagram);

 private:
  int fd_ = -1;
};

}  // namespace mesarion::osc
