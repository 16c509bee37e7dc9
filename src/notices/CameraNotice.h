// Tells whoever sets up the table, on screen and in Spanish, that the camera asked
// for with --camera is not working (missing, busy, unplugged), while the game goes
// on with the virtual table and the camera is tried again. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "camera/CameraSession.h"
#include <memory>

#include "engine/Layer.h"
#include "notices/BannerStrip.h"

namespace mesarion::notices {

class CameraNotice final : public engine::Layer {
 public:
  // `strip` is shared with the other notices, so that they stack; alone, the
  // notice has the strip to itself.
  CameraNotice(std::string device, std::function<camera::CameraStatus()> status,
               std::shared_ptr<BannerStrip> strip = std::make_shared<BannerStrip>());

  // The camera's state changes at its own pace, seconds apart: read a few times a
  // second, not copied every frame.
  static constexpr float kReadEvery = 0.25F;
  void update(float dt) override;
  void draw(engine::Renderer& renderer) override;

  // The notice for a camera that does not run; empty while it runs.
  static std::string explain(const std::string& device, const camera::CameraStatus& status);

  // Where the banner lies: one row of the strip along the top edge (BannerStrip).
  static constexpr float kLeft = BannerStrip::kLeft;
  static constexpr float kRight = BannerStrip::kRight;
  static constexpr float kHeight = BannerStrip::kRowHeight;
  static constexpr int kLargestText = BannerStrip::kLargestText;
  static constexpr int kSmallestText = BannerStrip::kSmallestText;
  // The text size that fits `text` on the banner's one line (it is cut to fit at the smallest).
  static int textSizeFor(const std::string& text) { return BannerStrip::textSizeFor(text); }
  const std::string& text() const { return text_; }

 private:
  std::string device_;
  std::function<camera::CameraStatus()> status_;
  std::string text_;
  std::shared_ptr<BannerStrip> strip_;
  BannerStrip::Place place_;
  // The first frame reads at once.
  float sinceRead_ = kReadEvery;
};

}  // namespace mesarion::notices
