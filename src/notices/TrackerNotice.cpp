#include "notices/TrackerNotice.h"

#include <cerrno>

#include "engine/Engine.h"
#include "engine/sdl/Renderer.h"

namespace mesarion::notices {

namespace {

constexpr float kHeight = 64.0F;
constexpr int kTextSize = 20;

std::string reason(std::int32_t port, int errorNumber) {
  const std::string p = std::to_string(port);
  switch (errorNumber) {
    case EADDRINUSE: return "otro programa ya usa el puerto " + p + " (¿hay otro Mesarion abierto?).";
    case EACCES: return "no hay permiso para usar el puerto " + p + ".";
    case EADDRNOTAVAIL: return "la dirección de escucha no es de este equipo.";
    default: return "no se pudo abrir el puerto " + p + ".";
  }
}

}  // namespace

TrackerNotice::TrackerNotice(std::function<tuio::TuioClient::Statistics()> status, std::function<int()> errorNumber)
    : status_(std::move(status)), errorNumber_(std::move(errorNumber)) {}

std::string TrackerNotice::explain(std::int32_t port, int errorNumber) {
  return "⚠ La mesa no llega al juego: " + reason(port, errorNumber) + "\nLas figuras virtuales sí funcionan.";
}

void TrackerNotice::update(float) {
  if (!status_) return;
  const tuio::TuioClient::Statistics stats = status_();
  // Before the first scene connects nothing is known yet.
  const bool closed = stats.connected && !stats.listening;
  if (closed == shown_) return;
  shown_ = closed;
  text_ = closed ? explain(stats.port, errorNumber_ ? errorNumber_() : 0) : std::string();
}

void TrackerNotice::draw(engine::Renderer& r) {
  if (text_.empty()) return;
  // Along the bottom edge, where no screen has a target.
  const float width = engine::Engine::kCanvasWidth;
  const float top = engine::Engine::kCanvasHeight - kHeight;
  r.fillRect({0, top, width, kHeight}, {150, 40, 20, 235});
  const std::size_t cut = text_.find('\n');
  r.drawText(text_.substr(0, cut), 14, top + 6, kTextSize, {255, 255, 255, 255});
  if (cut != std::string::npos) r.drawText(text_.substr(cut + 1), 14, top + 34, kTextSize, {255, 255, 255, 255});
}

}  // namespace mesarion::notices
