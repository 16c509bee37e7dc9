// Tells whoever sets up the table, on screen and in Spanish, that a tracker cannot
// reach the game and why: the table's port could not be opened. The virtual table
// goes on working through the game's own port. Main thread only.
#pragma once

#include <functional>
#include <string>

#include <memory>

#include "engine/Layer.h"
#include "notices/BannerStrip.h"
#include "tuio/TuioClient.h"

namespace mesarion::notices {

class TrackerNotice final : public engine::Layer {
 public:
  // `status` reads the game's TUIO client.
  // `strip` is shared with the other notices, so that they stack.
  TrackerNotice(std::function<tuio::TuioClient::Statistics()> status, std::function<int()> errorNumber,
                std::shared_ptr<BannerStrip> strip = std::make_shared<BannerStrip>());

  void update(float dt) override;
  void draw(engine::Renderer& renderer) override;

  // The notice for a port that could not be opened, by the system's error number:
  // two short lines, empty when the port is open.
  static std::string explain(std::int32_t port, int errorNumber);
  const std::string& text() const { return text_; }

 private:
  std::function<tuio::TuioClient::Statistics()> status_;
  std::function<int()> errorNumber_;
  std::string text_;
  bool shown_ = false;
  std::shared_ptr<BannerStrip> strip_;
  BannerStrip::Place place_;
};

}  // namespace mesarion::notices
