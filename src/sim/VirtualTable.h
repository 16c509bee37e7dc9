// The virtual table: nine figures in a tray along the right edge that the mouse
// drags onto the game, where they become markers sent as real TUIO 1.1, as a
// tracker would, to a loopback port of the game's own (so it works beside a real
// table, and even when another program holds the table's port). It sends only while
// one of its figures is down. Pointer handling works in canvas coordinates (origin
// bottom-left, y up) so it can be driven without SDL. Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/Layer.h"
#include "engine/Math.h"
#include "osc/OSCSender.h"
#include "tuio/TuioClient.h"
#include "tuio/TuioTracker.h"

namespace mesarion::sim {

class VirtualTable final : public engine::Layer {
 public:
  static constexpr int kFigures = 9;
  static constexpr float kTrayWidth = 84.0F;
  static constexpr float kSlotHeight = 76.0F;
  // How near the pointer must be to a figure on the table to pick it up.
  static constexpr float kGrabRadius = 48.0F;
  static constexpr float kTurnStepDegrees = 15.0F;
  // A real tracker heard this long (packets on the table's port, none of them ours)
  // makes the tray and its figures step aside by themselves: long enough that the
  // tray does not vanish under a hand at the first packet, short enough that a
  // teacher who plugs in a table sees the game clear at once.
  static constexpr float kStepAsideSeconds = 3.0F;
  // A tracker silent this long has stopped, as the game's client counts it (some
  // trackers send nothing while nothing moves): the tray comes back if it stepped aside.
  static constexpr float kTrackerSilentSeconds =
      std::chrono::duration<float>(tuio::TuioClient::kSilentSenderTimeout).count();
  // The source name the game's client tells this table's frames apart by.
  static constexpr const char* kSourceName = "mesa-virtual";

  // `localPort` gives the port on 127.0.0.1 that the game's client reads for senders
  // inside the game (0 while it has none yet); `tablePackets` how many packets have
  // come on the table's port so far (to notice a real tracker).
  VirtualTable(std::function<std::int32_t()> localPort, std::function<std::uint64_t()> tablePackets, bool enabled);
  ~VirtualTable() override;

  // Pointer events; true when the table used them.
  bool pointerDown(engine::Vec2 p);
  bool pointerMove(engine::Vec2 p);
  bool pointerUp(engine::Vec2 p);
  bool wheel(engine::Vec2 p, int clicks);

  // Where else a figure may be picked up: the figure shown under a canvas point
  // (a screen's own pictures of the figures), or none.
  void setPictureSource(std::function<std::optional<int>(engine::Vec2)> source) { pictures_ = std::move(source); }

  // Puts figure N (1..9) down at table position (x, y), as a drop there would.
  void place(int figure, float x, float y);
  // Shows or hides the tray (F2); hiding lifts every virtual marker. The choice is
  // the user's from then on: the tray does not step aside again for the tracker
  // that is talking now.
  void toggle();
  bool enabled() const { return enabled_; }
  bool realTrackerSeen() const { return realTracker_; }
  // The tray stepped aside by itself for a real tracker, and comes back when it stops.
  bool steppedAside() const { return steppedAside_; }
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
  // A frame while a figure is down, and one more after the last is lifted, so the
  // game sees it go; nothing at all while the table is empty.
  void send();
  void setEnabled(bool enabled);
  void watchForTracker(float dt);

  tuio::TuioTracker tracker_{kSourceName};
  osc::FollowingSender sender_;
  std::function<std::uint64_t()> tablePackets_;
  std::function<std::optional<int>(engine::Vec2)> pictures_;
  bool enabled_;
  bool sentFigures_ = false;
  std::optional<int> dragging_;
  engine::Vec2 pointer_;
  std::uint64_t packetsSeen_ = 0;
  float sincePacket_ = 0;
  float heardFor_ = 0;
  bool realTracker_ = false;
  // Whether the tray has had its chance to step aside for the tracker talking now,
  // and whether it did.
  bool stepAsideDecided_ = false;
  bool steppedAside_ = false;
};

}  // namespace mesarion::sim
