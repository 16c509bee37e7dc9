// Tells whoever looks at the screen, in Spanish, that the player's progress is
// not being saved (or the exercises cannot be read), and where: the game goes
// on. The text comes from the engine's StorageStatus. Main thread only.
#pragma once

#include <functional>
#include <string>

#include <memory>

#include "engine/Layer.h"
#include "notices/BannerStrip.h"

namespace mesarion::notices {

class StorageNotice final : public engine::Layer {
 public:
  // `notice` reads the engine's StorageStatus.
  // `strip` is shared with the other notices, so that they stack.
  explicit StorageNotice(std::function<std::string()> notice,
                         std::shared_ptr<BannerStrip> strip = std::make_shared<BannerStrip>());

  void update(float dt) override;
  void draw(engine::Renderer& renderer) override;

  const std::string& text() const { return text_; }

 private:
  std::function<std::string()> notice_;
  std::string text_;
  std::shared_ptr<BannerStrip> strip_;
  BannerStrip::Place place_;
};

}  // namespace mesarion::notices
