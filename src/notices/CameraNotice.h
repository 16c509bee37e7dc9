// Tells whoever sets up the table, on screen and in Spanish, that the camera asked
// for with --camera is not working (missing, busy, unplugged), while the game goes
// on with the virtual table and the camera is tried again. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "camera/CameraSession.h"
#include "engine/Layer.h"

namespace mesarion::notices {

class CameraNotice final : public engine::Layer {
 public:
  CameraNotice(std::string device, std::function<camera::CameraStatus()> status);

  // The camera's state changes at its own pace, seconds apart: read a few times a
  // second, not copied every frame.
  static constexpr float kReadEvery = 0.25F;
  void update(float dt) override;
  void draw(engine::Renderer& renderer) override;

  // The notice for a camera that does not run; empty while it runs.
  static std::string explain(const std::string& device, const camera::CameraStatus& status);

  // Where the banner lies, in canvas pixels from the top left: the strip along the
  // top edge between the screens' corner button (home, pause) and the virtual
  // table's tray, above every title, so that it covers no control.
  static constexpr float kLeft = 128.0F;
  static constexpr float kRight = 1190.0F;
  static constexpr float kHeight = 30.0F;
  // The text's size: as large as fits the strip on one line, within these.
  static constexpr int kLargestText = 18;
  static constexpr int kSmallestText = 12;
  // The text size that fits `text` on the banner's one line (it is cut to fit at the smallest).
  static int textSizeFor(const std::string& text);
  const std::string& text() const { return text_; }

 private:
  std::string device_;
  std::function<camera::CameraStatus()> status_;
  std::string text_;
  // The first frame reads at once.
  float sinceRead_ = kReadEvery;
};

}  // namespace mesarion::notices
