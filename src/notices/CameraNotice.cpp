#include "notices/CameraNotice.h"

#include <algorithm>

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

namespace {

// Padding inside the banner, each side.
constexpr float kPadding = 8.0F;
// The widest a character of the overlay font is on average, as a share of its size.
constexpr float kCharacterWidth = 0.58F;

std::size_t codePoints(const std::string& text) {
  std::size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// `text` cut to `count` code points, an ellipsis in place of the rest.
std::string cutTo(const std::string& text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == count) return text.substr(0, i) + "…";
  }
  return text;
}

}  // namespace

int CameraNotice::textSizeFor(const std::string& text) {
  const float room = kRight - kLeft - 2 * kPadding;
  const auto fits =
      static_cast<int>(room / (kCharacterWidth * static_cast<float>(std::max<std::size_t>(1, codePoints(text)))));
  return std::clamp(fits, kSmallestText, kLargestText);
}

void CameraNotice::draw(engine::Renderer& r) {
  if (text_.empty()) return;
  std::string line = "⚠ " + text_;
  const int size = textSizeFor(line);
  const auto room = static_cast<std::size_t>((kRight - kLeft - 2 * kPadding) / (kCharacterWidth * size));
  if (codePoints(line) > room) line = cutTo(line, room - 1);
  r.fillRect({kLeft, 0, kRight - kLeft, kHeight}, {150, 60, 20, 230});
  r.drawText(line, kLeft + kPadding, (kHeight - static_cast<float>(size)) / 2 - 2, size, {255, 255, 255, 255});
}

}  // namespace mesarion::notices
