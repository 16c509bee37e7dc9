#include "notices/CameraNotice.h"

#include "camera/CameraThread.h"
#include "engine/Engine.h"
#include "engine/sdl/Renderer.h"

namespace mesarion::notices {

CameraNotice::CameraNotice(std::string device, std::function<camera::CameraStatus()> status)
    : device_(std::move(device)), status_(std::move(status)) {}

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
}

void CameraNotice::draw(engine::Renderer& r) {
  if (text_.empty()) return;
  constexpr float kHeight = 34;
  r.fillRect({0, 40, engine::Engine::kCanvasWidth, kHeight}, {150, 60, 20, 220});
  r.drawText("⚠ " + text_, 12, 46, 20, {255, 255, 255, 255});
}

}  // namespace mesarion::notices
