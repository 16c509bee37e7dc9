#include "notices/StorageNotice.h"

#include "engine/sdl/Renderer.h"

namespace mesarion::notices {

StorageNotice::StorageNotice(std::function<std::string()> notice, std::shared_ptr<BannerStrip> strip)
    : notice_(std::move(notice)), strip_(std::move(strip)), place_(strip_->take(1)) {}

void StorageNotice::update(float) {
  if (notice_) text_ = notice_();
  strip_->show(place_, !text_.empty());
}

void StorageNotice::draw(engine::Renderer& r) {
  if (text_.empty()) return;
  BannerStrip::drawLine(r, strip_->firstRow(place_), "⚠ " + text_, {150, 40, 20, 235});
}

}  // namespace mesarion::notices
