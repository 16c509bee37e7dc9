#include "notices/DiagnosticsOverlay.h"

#include <SDL.h>

#include <cstdio>
#include <string>

#include "engine/sdl/Renderer.h"
#include "tracking/TuioManager.h"

namespace mesarion::notices {

namespace {
constexpr float kAveragingSeconds = 1.0F;
constexpr int kTextSize = 18;
constexpr float kLine = 24.0F;
constexpr float kSchoolWidth = 900.0F;
}  // namespace

bool DiagnosticsOverlay::handleEvent(const SDL_Event& event, engine::Renderer&) {
  if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F3) {
    visible_ = !visible_;
    return true;
  }
  return false;
}

void DiagnosticsOverlay::update(float dt) {
  // Real frame time would be better for fps, but the loop is paced: game time per frame is the frame rate.
  window_ += dt;
  ++frames_;
  if (window_ < kAveragingSeconds) return;
  auto* client = CorvelleLibrary::TuioManager::Instance().Client();
  const std::uint64_t packets = client != nullptr ? client->getStatistics().packetsReceived : 0;
  packetsPerSecond_ = static_cast<double>(packets - packetsAtWindow_) / window_;
  framesPerSecond_ = frames_ / window_;
  packetsAtWindow_ = packets;
  frames_ = 0;
  window_ = 0;
}

void DiagnosticsOverlay::draw(engine::Renderer& r) {
  if (!visible_) return;
  auto& manager = CorvelleLibrary::TuioManager::Instance();
  auto* client = manager.Client();
  const auto stats = client != nullptr ? client->getStatistics() : tuio::TuioClient::Statistics{};
  const auto markers = manager.GetMarkers();
  const float cameraLines = camera_ ? 2.0F : 0.0F;
  const float schoolLines = school_ ? 1.0F : 0.0F;
  const float height = kLine * (6.0F + cameraLines + schoolLines + static_cast<float>(markers.size())) + 12.0F;
  // The school's line is the longest: the panel widens for it.
  r.fillRect({8, 8, school_ ? kSchoolWidth : 430.0F, height}, {0, 0, 0, 180});
  const engine::Color white{255, 255, 255, 255};
  float y = 14;
  char line[160];
  auto write = [&](const std::string& text) {
    r.drawText(text, 18, y, kTextSize, white);
    y += kLine;
  };
  std::snprintf(line, sizeof line, "TUIO: puerto %d %s", stats.port, stats.listening ? "abierto" : "cerrado");
  write(line);
  std::snprintf(line, sizeof line, "Emisores: %zu  (mesa virtual: puerto %d)", stats.senders, stats.localPort);
  write(line);
  std::snprintf(line, sizeof line, "Paquetes/s: %.0f  (descartados: %llu)", packetsPerSecond_,
                static_cast<unsigned long long>(stats.packetsDropped));
  write(line);
  std::snprintf(line, sizeof line, "Último frame: %d", stats.lastAcceptedFrame);
  write(line);
  std::snprintf(line, sizeof line, "Marcadores vivos: %zu", markers.size());
  write(line);
  for (const auto& m : markers) {
    std::snprintf(line, sizeof line, "  id %d  x %.3f  y %.3f  ángulo %.0f", m.getSymbolID(), m.getX(), m.getY(),
                  m.getAngleDegrees());
    write(line);
  }
  std::snprintf(line, sizeof line, "Frames/s: %.0f", framesPerSecond_);
  write(line);
  if (camera_) drawCamera(r, y);
  if (school_) write(school_());
}

void DiagnosticsOverlay::drawCamera(engine::Renderer& r, float& y) {
  const camera::CameraStatus s = camera_();
  char line[160];
  if (s.running) {
    std::snprintf(line, sizeof line, "Cámara: %.0f fotogramas/s  (perdidos %llu, ilegibles %llu)", s.framesPerSecond,
                  static_cast<unsigned long long>(s.dropped), static_cast<unsigned long long>(s.decodeFailures));
  } else {
    std::snprintf(line, sizeof line, "Cámara: sin imagen");
  }
  r.drawText(line, 18, y, kTextSize, {255, 255, 255, 255});
  y += kLine;
  std::snprintf(line, sizeof line, "Tapete: %s (esquinas %d de 4)  tarjetas: %zu", s.matSeen ? "visto" : "no visto",
                s.cornersSeen, s.cards.size());
  r.drawText(line, 18, y, kTextSize, {255, 255, 255, 255});
  y += kLine;
}

}  // namespace mesarion::notices
