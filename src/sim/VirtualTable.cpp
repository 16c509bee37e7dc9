#include "sim/VirtualTable.h"

#include <SDL.h>

#include <cmath>

#include "engine/Engine.h"
#include "common/Log.h"
#include "engine/sdl/Renderer.h"
#include "osc/OSCSender.h"

namespace mesarion::sim {

namespace {

constexpr float kW = engine::Engine::kCanvasWidth;
constexpr float kH = engine::Engine::kCanvasHeight;
constexpr float kFigureSize = 66.0F;
constexpr float kDegToRad = 3.14159265F / 180.0F;
constexpr float kTwoPi = 6.2831853F;

}  // namespace

VirtualTable::VirtualTable(std::function<std::int32_t()> localPort, std::function<std::uint64_t()> tablePackets,
                           bool enabled)
    // The game's client opens its local port when the first scene connects, after this
    // table is made, and a new one after a reconnection.
    : sender_("127.0.0.1", std::move(localPort),
              [](const std::exception& e) {
                engine::log::warning(std::string("The virtual table cannot send to the game: ") + e.what());
              }),
      tablePackets_(std::move(tablePackets)),
      enabled_(enabled) {}

VirtualTable::~VirtualTable() = default;

engine::Vec2 VirtualTable::slotCentre(int figure) {
  const float top = kH - (kH - kSlotHeight * kFigures) * 0.5F;
  return {kW - kTrayWidth * 0.5F, top - kSlotHeight * (static_cast<float>(figure) - 0.5F)};
}

bool VirtualTable::inTray(engine::Vec2 p) { return p.x >= kW - kTrayWidth; }

engine::Vec2 VirtualTable::toTable(engine::Vec2 c) { return {c.x / kW, 1.0F - c.y / kH}; }

engine::Vec2 VirtualTable::toCanvas(float x, float y) { return {x * kW, (1.0F - y) * kH}; }

std::optional<int> VirtualTable::figureAt(engine::Vec2 p) const {
  if (inTray(p)) {
    for (int n = 1; n <= kFigures; ++n) {
      const engine::Vec2 c = slotCentre(n);
      if (!tracker_.isDown(n) && std::abs(p.y - c.y) <= kSlotHeight * 0.5F) return n;
    }
    return std::nullopt;
  }
  // The topmost is the one placed last.
  std::optional<int> best;
  std::int64_t newest = -1;
  for (const auto& m : tracker_.markers()) {
    const engine::Vec2 c = toCanvas(m.x, m.y);
    if (std::hypot(p.x - c.x, p.y - c.y) <= kGrabRadius && m.session > newest) {
      best = m.symbol;
      newest = m.session;
    }
  }
  // A figure on the table lies over the screen's pictures of figures.
  if (!best && pictures_) return pictures_(p);
  return best;
}

bool VirtualTable::pointerDown(engine::Vec2 p) {
  if (!enabled_) return false;
  pointer_ = p;
  dragging_ = figureAt(p);
  return dragging_.has_value() || inTray(p);
}

bool VirtualTable::pointerMove(engine::Vec2 p) {
  pointer_ = p;
  if (!enabled_ || !dragging_) return false;
  if (inTray(p)) {
    tracker_.lift(*dragging_);
  } else {
    const engine::Vec2 t = toTable(p);
    tracker_.move(*dragging_, t.x, t.y);
  }
  return true;
}

bool VirtualTable::pointerUp(engine::Vec2 p) {
  if (!enabled_ || !dragging_) return false;
  pointerMove(p);
  // A figure dropped on the table stays where it was dropped.
  dragging_.reset();
  return true;
}

bool VirtualTable::wheel(engine::Vec2 p, int clicks) {
  if (!enabled_) return false;
  const std::optional<int> figure = dragging_ ? dragging_ : figureAt(p);
  if (!figure || !tracker_.isDown(*figure)) return false;
  float angle = tracker_.marker(*figure)->angle + static_cast<float>(clicks) * kTurnStepDegrees * kDegToRad;
  angle = std::fmod(angle, kTwoPi);
  if (angle < 0) angle += kTwoPi;
  tracker_.turn(*figure, angle);
  return true;
}

void VirtualTable::place(int figure, float x, float y) {
  if (figure < 1 || figure > kFigures) return;
  tracker_.place(figure, x, y);
}

void VirtualTable::toggle() {
  steppedAside_ = false;
  if (realTracker_) stepAsideDecided_ = true;
  setEnabled(!enabled_);
}

void VirtualTable::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (!enabled_) {
    dragging_.reset();
    tracker_.liftAll();
    send();  // one last frame, so the game sees the figures go
  }
}

void VirtualTable::send() {
  const bool figuresDown = tracker_.anyDown();
  if (!figuresDown && !sentFigures_) return;
  osc::OSCSender* sender = sender_.current();
  if (sender == nullptr) return;
  sender->Send(tracker_.nextFrame());
  sentFigures_ = figuresDown;
}

void VirtualTable::update(float dt) {
  if (enabled_) send();
  watchForTracker(dt);
}

// Our own frames take a path of their own, so whatever comes on the table's port is
// a tracker's. Counted in frame time, as the rest of the game is.
void VirtualTable::watchForTracker(float dt) {
  if (!tablePackets_) return;
  const std::uint64_t packets = tablePackets_();
  if (packets != packetsSeen_) {
    packetsSeen_ = packets;
    sincePacket_ = 0;
    if (!realTracker_) {
      engine::log::info("Se recibe TUIO de una mesa real");
      realTracker_ = true;
      heardFor_ = 0;
    }
  } else if (realTracker_) {
    sincePacket_ += dt;
  }
  if (realTracker_ && sincePacket_ >= kTrackerSilentSeconds) {
    realTracker_ = false;
    stepAsideDecided_ = false;
    if (steppedAside_) {
      engine::log::info("La mesa real ya no envía: vuelve la mesa virtual");
      steppedAside_ = false;
      setEnabled(true);
    }
    return;
  }
  if (!realTracker_ || stepAsideDecided_) return;
  heardFor_ += dt;
  // Never under a figure being dragged: it waits for the drop.
  if (heardFor_ < kStepAsideSeconds || dragging_) return;
  stepAsideDecided_ = true;
  if (!enabled_) return;
  engine::log::info("Hay una mesa real: la mesa virtual se aparta (F2 la trae)");
  steppedAside_ = true;
  setEnabled(false);
}

bool VirtualTable::handleEvent(const SDL_Event& event, engine::Renderer& renderer) {
  if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F2) {
    toggle();
    return true;
  }
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
      return event.button.button == SDL_BUTTON_LEFT &&
             pointerDown(renderer.windowToCanvas(event.button.x, event.button.y));
    case SDL_MOUSEMOTION: return pointerMove(renderer.windowToCanvas(event.motion.x, event.motion.y));
    case SDL_MOUSEBUTTONUP:
      return event.button.button == SDL_BUTTON_LEFT &&
             pointerUp(renderer.windowToCanvas(event.button.x, event.button.y));
    case SDL_MOUSEWHEEL: return wheel(pointer_, event.wheel.y);
    default: return false;
  }
}

void VirtualTable::draw(engine::Renderer& r) {
  if (!enabled_) return;
  const float left = kW - kTrayWidth;
  r.fillRect({left, 0, kTrayWidth, kH}, {40, 60, 90, 200});
  for (int n = 1; n <= kFigures; ++n) {
    if (tracker_.isDown(n) && !(dragging_ && *dragging_ == n && inTray(pointer_))) continue;
    const engine::Vec2 c = slotCentre(n);
    r.drawPicture({"figura-" + std::to_string(n)},
                  {c.x - kFigureSize * 0.5F, kH - c.y - kFigureSize * 0.5F, kFigureSize, kFigureSize});
  }
  // A ring where each virtual marker rests, so a figure can be found and picked up again.
  for (const auto& m : tracker_.markers()) {
    const engine::Vec2 c = toCanvas(m.x, m.y);
    r.fillRect({c.x - 4, kH - c.y - 4, 8, 8}, {40, 60, 90, 160});
  }
  // Along the bottom edge, where no scene keeps a control: the top holds the round
  // pause and home buttons.
  if (realTracker_) {
    constexpr float kBandHeight = 26.0F;
    r.fillRect({0, kH - kBandHeight, left, kBandHeight}, {30, 120, 60, 220});
    r.drawText("Mesa real conectada: F2 guarda las figuras virtuales", 12, kH - kBandHeight + 3, 18,
               {255, 255, 255, 255});
  }
}

}  // namespace mesarion::sim
