#include "app/KioskGuard.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>

#include "engine/Engine.h"
#include "common/Log.h"
#include "engine/sdl/Renderer.h"

namespace mesarion::app {

namespace {

constexpr float kPanelWidth = 900.0F;
constexpr float kPanelHeight = 150.0F;
constexpr int kTextSize = 30;

}  // namespace

double KioskGuard::steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

KioskGuard::KioskGuard(int resetScene, std::function<void(int)> loadScene, std::function<void(bool)> showPointer,
                       Clock clock)
    : resetScene_(resetScene),
      loadScene_(std::move(loadScene)),
      showPointer_(std::move(showPointer)),
      clock_(std::move(clock)),
      lastUpdate_(clock_()) {}

bool KioskGuard::handleEvent(const SDL_Event& event, engine::Renderer&) { return handle(event); }

bool KioskGuard::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool down = event.type == SDL_KEYDOWN;
      switch (event.key.keysym.sym) {
        case SDLK_LCTRL: leftCtrl_ = down; break;
        case SDLK_RCTRL: rightCtrl_ = down; break;
        case SDLK_LALT: leftAlt_ = down; break;
        case SDLK_RALT: rightAlt_ = down; break;
        case SDLK_q: q_ = down; break;
        // Neither leaves nor shrinks the game.
        case SDLK_ESCAPE:
        case SDLK_F11: return true;
        default: return false;
      }
      if (!comboHeld()) {
        held_ = 0;
        waitForRelease_ = false;
      } else if (!holding_) {
        // Timed from the moment the last key went down, not from the last frame.
        holding_ = true;
        holdStart_ = clock_();
      }
      holding_ = comboHeld();
      return true;
    }
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) return true;
      // A key let go in another window never reaches us.
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) releaseAll();
      return false;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEWHEEL:
      pointerIdle_ = 0;
      setPointer(true);
      return false;
    default: return false;
  }
}

bool KioskGuard::comboHeld() const { return (leftCtrl_ || rightCtrl_) && (leftAlt_ || rightAlt_) && q_; }

void KioskGuard::releaseAll() {
  leftCtrl_ = rightCtrl_ = leftAlt_ = rightAlt_ = q_ = false;
  holding_ = false;
  held_ = 0;
  waitForRelease_ = false;
}

void KioskGuard::setPointer(bool shown) {
  // The callback runs only on a change, not for each mouse movement or idle frame.
  if (shown == pointerShown_) return;
  pointerShown_ = shown;
  if (showPointer_) showPointer_(shown);
}

void KioskGuard::update(float /*dt*/) {
  const double now = clock_();
  const auto dt = static_cast<float>(std::max(0.0, now - lastUpdate_));
  lastUpdate_ = now;
  pointerIdle_ += dt;
  if (pointerIdle_ >= kPointerIdleSeconds) setPointer(false);
  if (resetPending_) {
    resetAge_ += dt;
    if (resetAge_ >= kResetPromptSeconds) resetPending_ = false;
  }
  if (!comboHeld() || waitForRelease_) return;
  held_ = static_cast<float>(now - holdStart_);
  if (held_ < kHoldSeconds) return;
  held_ = 0;
  waitForRelease_ = true;
  if (resetPending_) {
    resetPending_ = false;
    resetConfirmed_ = true;
    engine::log::info("Kiosk: an adult confirmed the reset.");
    if (loadScene_) loadScene_(resetScene_);
  } else {
    engine::log::info("Kiosk: an adult left the game.");
    quit_ = true;
  }
}

bool KioskGuard::allowScene(int index) {
  // A negative resetScene_ means there is nothing to guard.
  if (index != resetScene_ || resetScene_ < 0) return true;
  if (resetConfirmed_) {
    // One confirmation opens the scene once; the next request needs a new hold.
    resetConfirmed_ = false;
    return true;
  }
  resetPending_ = true;
  // Asking again while the prompt is up gives it its full time once more.
  resetAge_ = 0;
  engine::log::info("Kiosk: the reset waits for an adult.");
  return false;
}

void KioskGuard::draw(engine::Renderer& r) {
  if (!resetPending_) return;
  const float left = (engine::Engine::kCanvasWidth - kPanelWidth) / 2;
  const float top = (engine::Engine::kCanvasHeight - kPanelHeight) / 2;
  r.fillRect({left, top, kPanelWidth, kPanelHeight}, {40, 40, 110, 240});
  r.drawText("✋ Para empezar de nuevo, un adulto mantiene", left + 30, top + 20, kTextSize, {255, 255, 255, 255});
  r.drawText("Ctrl + Alt + Q durante 3 segundos.", left + 30, top + 60, kTextSize, {255, 255, 255, 255});
  // Half-way through, 1.5 of 3 seconds, the share is 0.5 and the bar is 420 of its 840 units wide.
  const float share = std::clamp(held_ / kHoldSeconds, 0.0F, 1.0F);
  r.fillRect({left + 30, top + 110, (kPanelWidth - 60) * share, 20}, {255, 200, 0, 255});
}

}  // namespace mesarion::app
