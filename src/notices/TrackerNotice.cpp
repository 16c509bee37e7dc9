#include "notices/TrackerNotice.h"

#include <cerrno>

#include "engine/sdl/Renderer.h"

namespace mesarion::notices {

namespace {

// The notice's two lines, each on a row of the strip.
constexpr int kRows = 2;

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

TrackerNotice::TrackerNotice(std::function<tuio::TuioClient::Statistics()> status, std::function<int()> errorNumber,
                             std::shared_ptr<BannerStrip> strip)
    : status_(std::move(status)),
      errorNumber_(std::move(errorNumber)),
      strip_(std::move(strip)),
      place_(strip_->take(kRows)) {}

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
  strip_->show(place_, closed);
}

void TrackerNotice::draw(engine::Renderer& r) {
  if (text_.empty()) return;
  const int row = strip_->firstRow(place_);
  const std::size_t cut = text_.find('\n');
  constexpr engine::Color kBackground{150, 40, 20, 235};
  BannerStrip::drawLine(r, row, text_.substr(0, cut), kBackground);
  BannerStrip::drawLine(r, row + 1, cut != std::string::npos ? text_.substr(cut + 1) : std::string(), kBackground);
}

}  // namespace mesarion::notices
