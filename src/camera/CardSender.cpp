#include "camera/CardSender.h"

#include <algorithm>
#include <string_view>

#include "osc/OSCSender.h"
#include "tuio/TuioClient.h"

namespace mesarion::camera {

// The game counts its own camera's packets by this name.
static_assert(std::string_view(CardSender::kSourceName) == tuio::TuioClient::kOwnCameraSource);

CardSender::CardSender(std::string host, std::function<std::int32_t()> port)
    : sender_(std::move(host), std::move(port)) {}

CardSender::~CardSender() = default;

bool CardSender::send(const std::vector<CardPose>& cards) {
  for (const CardPose& c : cards) {
    const auto x = static_cast<float>(c.x);
    const auto y = static_cast<float>(c.y);
    const auto angle = static_cast<float>(c.angle);
    if (tracker_.isDown(c.figure)) {
      tracker_.move(c.figure, x, y);
      tracker_.turn(c.figure, angle);
    } else {
      tracker_.place(c.figure, x, y, angle);
    }
    tracker_.setMotion(c.figure, static_cast<float>(c.xSpeed), static_cast<float>(c.ySpeed),
                       static_cast<float>(c.rotationSpeed), static_cast<float>(c.motionAcceleration),
                       static_cast<float>(c.rotationAcceleration));
  }
  // A handful of cards at most: a scan of them beats building a set each frame.
  for (const auto& m : tracker_.markers()) {
    if (std::ranges::none_of(cards, [&](const CardPose& c) { return c.figure == m.symbol; })) tracker_.lift(m.symbol);
  }
  const std::vector<std::uint8_t> frame = tracker_.nextFrame();

  // An address that is not IPv4 was refused when the options were read; here a
  // failure only means nothing is sent until the port changes again.
  osc::OSCSender* sender = sender_.current();
  return sender != nullptr && sender->Send(frame);
}

}  // namespace mesarion::camera
