// Kiosk mode for a class: the game cannot be left by a child. Esc, F11 and the
// window's close do nothing; an adult leaves by holding Ctrl+Alt+Q for three
// seconds. The reset screen, which wipes the children's money and avatar, opens only
// after the same combination; the pointer hides while no mouse moves. Every wait is
// in real seconds, read from a clock at each update, not in game time: on a loaded
// classroom machine frames come late and game time falls behind. The keys are
// followed from the events themselves, so tests drive it with made-up events and
// a clock of their own. Main thread only.
#pragma once

#include <functional>

#include "engine/Layer.h"

namespace mesarion::app {

class KioskGuard final : public engine::Layer {
 public:
  static constexpr float kHoldSeconds = 3.0F;
  static constexpr float kPointerIdleSeconds = 3.0F;
  // A reset asked for and not confirmed is forgotten after this long.
  static constexpr float kResetPromptSeconds = 20.0F;

  // Seconds on a clock that never goes back; the steady clock unless a test gives one.
  using Clock = std::function<double()>;
  static double steadySeconds();

  // `resetScene` is the index of the reset screen (-1 when the game has none);
  // `loadScene` asks the engine for a scene; `showPointer` shows or hides the pointer.
  KioskGuard(int resetScene, std::function<void(int)> loadScene, std::function<void(bool)> showPointer,
             Clock clock = steadySeconds);

  bool handleEvent(const SDL_Event& event, engine::Renderer& renderer) override;
  // The game's frame time is not used: the clock says how long it really was.
  void update(float dt) override;
  void draw(engine::Renderer& renderer) override;

  // True when the event is the kiosk's and nobody else may see it.
  bool handle(const SDL_Event& event);
  // The engine's scene gate: false for the reset screen until an adult confirms it,
  // which then opens it.
  bool allowScene(int index);

  bool quitRequested() const { return quit_; }
  bool resetPending() const { return resetPending_; }
  float heldSeconds() const { return held_; }
  bool pointerShown() const { return pointerShown_; }

 private:
  bool comboHeld() const;
  void releaseAll();
  void setPointer(bool shown);

  int resetScene_;
  std::function<void(int)> loadScene_;
  std::function<void(bool)> showPointer_;
  Clock clock_;
  double lastUpdate_;
  // Whether the whole combination is down, and since when on the clock.
  bool holding_ = false;
  double holdStart_ = 0;
  bool leftCtrl_ = false, rightCtrl_ = false, leftAlt_ = false, rightAlt_ = false, q_ = false;
  // After a completed hold the keys must be let go before the next one counts.
  bool waitForRelease_ = false;
  float held_ = 0;
  bool quit_ = false;
  bool resetPending_ = false;
  bool resetConfirmed_ = false;
  float resetAge_ = 0;
  float pointerIdle_ = 0;
  bool pointerShown_ = true;
};

}  // namespace mesarion::app
