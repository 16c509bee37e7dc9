#include "notices/CameraNotice.h"

#include "camera/CameraThread.h"
#include "engine/Engine.h"
#include "engine/sdl/Renderer.h"

namespace mesarion::notices {

CameraNotice::CameraNotice(std::string device, std::function<camera::CameraStatus()> status,
                           std::shared_ptr<BannerStrip> strip)
    : device_(std::move(device)), status_(std::move(status)), strip_(std::move(strip)), place_(strip_->take(1)) {}

std::string CameraNotice::explain(const std::string& device, const camera::CameraStatus& status) {
  if (status.running) {
    return status.matSeen ? "" : "Cámara " + device + ": no se ve el tapete; deja a la vista dos de sus esquinas";
  }
  if (status.problem.empty() || status.problem == "starting") return "";
  // What happened first, in Spanish; the library's English detail goes to the log only.
  const std::string happened = status.said.empty() ? "no disponible" : status.said;
  return "Cámara " + device + ": " + happened + ". Se sigue con la mesa virtual y se prueba otra vez cada " +
         std::to_string(camera::CameraThread::kRetryInterval.count()) + " s";
}

void CameraNotice::update(float dt) {
  sinceRead_ += dt;
  if (sinceRead_ < kReadEvery) return;
  sinceRead_ = 0;
  text_ = status_ ? explain(device_, status_()) : std::string();
  strip_->show(place_, !text_.empty());
}

void CameraNotice::draw(engine::Renderer& r) {
  if (text_.empty()) return;
  BannerStrip::drawLine(r, strip_->firstRow(place_), "⚠ " + text_, {150, 60, 20, 230});
}

}  // namespace mesarion::notices
