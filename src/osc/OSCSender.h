// Sends datagrams to one IPv4 host and port from an unbound UDP socket. Owns the
// socket; one thread at a time.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "common/UniqueFd.h"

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
  UniqueFd fd_;
};

// An OSCSender to a host at a port asked again before every use, so a receiver that
// reopens on another port is followed; port 0 means nowhere to send yet. A sender
// that cannot be made goes to `onFailure` and is tried again once the port changes.
class FollowingSender {
 public:
  using Failure = std::function<void(const std::exception&)>;
  FollowingSender(std::string host, std::function<std::int32_t()> port, Failure onFailure = {});
  ~FollowingSender();
  FollowingSender(const FollowingSender&) = delete;
  FollowingSender& operator=(const FollowingSender&) = delete;

  // The sender to the port asked now, or none.
  OSCSender* current();

 private:
  std::string host_;
  std::function<std::int32_t()> port_;
  Failure onFailure_;
  std::int32_t openPort_ = 0;
  std::unique_ptr<OSCSender> sender_;
};

}  // namespace mesarion::osc
