// The virtual table: nine figures in a tray along the right edge that the mouse
// drags onto the game, where they become markers sent as real TUIO 1.1 to the
// game's own port, as a tracker would. Pointer handling works in canvas
// coordinates (origin bottom-left, y up) so it can be driven without SDL.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/Layer.h"
#include "engine/Math.h"
#include "tuio/TuioTracker.h"

namespace mesarion::osc {
class OSCSender;
}

namespace mesarion::sim {

class VirtualTable final : public engine::Layer {
 public:
  static constexpr int kFigures = 9;
  static constexpr float kTrayWidth = 84.0F;
  static constexpr float kSlotHeight = 76.0F;
  // How near the pointer must be to a figure on the table to pick it up.
  static constexpr float kGrabRadius = 48.0F;
  static constexpr float kTurnStepDegrees = 15.0F;
  // More packets a second than we send means someone else talks to the port.
  static constexpr double kForeignPacketsPerSecond = 20.0;

  // `port` is the game's TUIO port on 127.0.0.1; `received` tells how many packets
  // the game's client has taken in so far (to notice a real tracker).
  VirtualTable(std::int32_t port, std::function<std::uint64_t()> received, bool enabled);
  ~VirtualTable() override;

  // Pointer events; true when the table used them.
  bool pointerDown(engine::Vec2 p);
  bool pointerMove(engine::Vec2 p);
  bool pointerUp(engine::Vec2 p);
  bool wheel(engine::Vec2 p, int clicks);

  // Shows or hides the tray; hiding lifts every virtual marker.
  void toggle();
  bool enabled() const { return enabled_; }
  bool realTrackerSeen() const { return realTracker_; }
  const tuio::TuioTracker& tracker() const { return tracker_; }

  // Where figure N (1..9) rests in the tray.
  static engine::Vec2 slotCentre(int figure);
  static bool inTray(engine::Vec2 p);
  // A canvas point to the table's normalised coordinates (y grows downwards).
  static engine::Vec2 toTable(engine::Vec2 canvas);
  static engine::Vec2 toCanvas(float x, float y);

  bool handleEvent(const SDL_Event& event, engine::Renderer& renderer) override;
  void update(float dt) override;
  void draw(engine::Renderer& renderer) override;

 private:
  std::optional<int> figureAt(engine::Vec2 p) const;
  void send();

  tuio::TuioTracker tracker_;
  std::unique_ptr<osc::OSCSender> sender_;
  std::function<std::uint64_t()> received_;
  bool enabled_;
  std::optional<int> dragging_;
  engine::Vec2 pointer_;
  std::uint64_t sent_ = 0;
  std::uint64_t sentAtCheck_ = 0;
  std::uint64_t receivedAtCheck_ = 0;
  float sinceCheck_ = 0;
  bool realTracker_ = false;
};

}  // namespace mesarion::sim
