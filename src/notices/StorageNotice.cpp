#include "notices/StorageNotice.h"

#include "engine/Engine.h"
#include "engine/sdl/Renderer.h"

namespace mesarion::notices {

namespace {

constexpr float kHeight = 40.0F;
constexpr int kTextSize = 20;

}  // namespace

StorageNotice::StorageNotice(std::function<std::string()> notice) : notice_(std::move(notice)) {}

void StorageNotice::update(float) {
  if (notice_) text_ = notice_();
}

void StorageNotice::draw(engine::Renderer& r) {
  if (text_.empty()) return;
  // Along the top edge; the tracker's notice has the bottom one.
  r.fillRect({0, 0, engine::Engine::kCanvasWidth, kHeight}, {150, 40, 20, 235});
  r.drawText("⚠ " + text_, 14, 8, kTextSize, {255, 255, 255, 255});
}

}  // namespace mesarion::notices
