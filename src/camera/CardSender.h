// Tells the table where the cards are: each frame's cards become one TUIO 1.1
// "/tuio/2Dobj" bundle (source, alive, set with speeds, fseq) sent over UDP, a
// new session for every card put down. Owns its socket; one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "camera/CardTracker.h"
#include "osc/OSCSender.h"
#include "tuio/TuioTracker.h"

namespace mesarion::camera {

class CardSender {
 public:
  static constexpr const char* kSourceName = "mesarion-camera";

  // `port` is asked before every frame, so a receiver that reopens on another port
  // is followed; 0 means nowhere to send yet.
  CardSender(std::string host, std::function<std::int32_t()> port);
  CardSender(std::string host, std::int32_t port) : CardSender(std::move(host), [port] { return port; }) {}
  ~CardSender();
  CardSender(const CardSender&) = delete;
  CardSender& operator=(const CardSender&) = delete;

  // Sends one frame holding `cards`; false when it could not be sent.
  bool send(const std::vector<CardPose>& cards);
  const tuio::TuioTracker& tracker() const { return tracker_; }

 private:
  osc::FollowingSender sender_;
  tuio::TuioTracker tracker_{kSourceName};
};

}  // namespace mesarion::camera
