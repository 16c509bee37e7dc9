// Tells whoever looks at the screen, in Spanish, that the player's progress is
// not being saved (or the exercises cannot be read), and where: the game goes
// on. The text comes from the engine's StorageStatus. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "engine/Layer.h"

namespace mesarion::notices {

class StorageNotice final : public engine::Layer {
 public:
  // `notice` reads the engine's StorageStatus.
  explicit StorageNotice(std::function<std::string()> notice);

  void update(float dt) override;
  void draw(engine::Renderer& renderer) override;

  const std::string& text() const { return text_; }

 private:
  std::function<std::string()> notice_;
  std::string text_;
};

}  // namespace mesarion::notices
