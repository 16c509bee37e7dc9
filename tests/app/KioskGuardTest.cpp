// Kiosk mode driven by made-up SDL events, as a child and an adult would press keys,
// with no window: Esc and the window's close do nothing, the adult's held combination
// leaves, and the reset screen waits for the same combination.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "app/KioskGuard.h"
#include "engine/Engine.h"
#include "engine/sdl/Renderer.h"
#include "support/EngineFixture.h"

namespace mesarion::app {
namespace {

constexpr int kResetScene = 5;
constexpr float kFrame = 1.0F / 60.0F;

SDL_Event key(SDL_Keycode code, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = code;
  return e;
}

SDL_Event windowEvent(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

class Kiosk : public ::testing::Test {
 protected:
  void press(std::initializer_list<SDL_Keycode> keys) {
    for (SDL_Keycode k : keys) guard.handle(key(k, true));
  }
  void release(std::initializer_list<SDL_Keycode> keys) {
    for (SDL_Keycode k : keys) guard.handle(key(k, false));
  }
  // Frames of 1/60 s, each of which takes `realSeconds` on the clock.
  void run(float seconds, double realSeconds = kFrame) {
    for (float t = 0; t < seconds; t += kFrame) {
      now += realSeconds;
      guard.update(kFrame);
    }
  }

  double now = 100.0;
  std::vector<int> loads;
  std::vector<bool> pointer;
  KioskGuard guard{kResetScene, [this](int index) { loads.push_back(index); },
                   [this](bool shown) { pointer.push_back(shown); }, [this] { return now; }};
};

TEST_F(Kiosk, EscF11AndTheWindowsCloseAreSwallowed) {
  EXPECT_TRUE(guard.handle(key(SDLK_ESCAPE, true)));
  EXPECT_TRUE(guard.handle(key(SDLK_F11, true)));
  EXPECT_TRUE(guard.handle(windowEvent(SDL_WINDOWEVENT_CLOSE)));
  run(5);
  EXPECT_FALSE(guard.quitRequested());
  // Keys the game itself uses still reach it.
  EXPECT_FALSE(guard.handle(key(SDLK_F2, true)));
}

TEST_F(Kiosk, HoldingCtrlAltQForThreeSecondsQuits) {
  press({SDLK_LCTRL, SDLK_RALT, SDLK_q});
  run(KioskGuard::kHoldSeconds - 0.5F);
  EXPECT_FALSE(guard.quitRequested());
  run(0.6F);
  EXPECT_TRUE(guard.quitRequested());
}

// A loaded classroom machine: each frame of 1/60 s of game time takes 1/30 s.
TEST_F(Kiosk, TheHoldIsInRealSecondsWhenFramesComeLate) {
  press({SDLK_LCTRL, SDLK_RALT, SDLK_q});
  run(KioskGuard::kHoldSeconds / 2 - 0.1F, 2 * kFrame);
  EXPECT_FALSE(guard.quitRequested());
  run(0.2F, 2 * kFrame);
  EXPECT_TRUE(guard.quitRequested()) << "three real seconds were held";
}

// A frame that came seconds late (a scene loading) just as the adult pressed.
TEST_F(Kiosk, TimeBeforeTheLastKeyWentDownIsNotHeld) {
  run(1);
  now += 10;
  press({SDLK_LCTRL, SDLK_RALT, SDLK_q});
  run(0.1F);
  EXPECT_FALSE(guard.quitRequested());
  EXPECT_NEAR(guard.heldSeconds(), 0.1F, 0.05F);
}

TEST_F(Kiosk, LettingGoEarlyStartsTheHoldAgain) {
  press({SDLK_LCTRL, SDLK_LALT, SDLK_q});
  run(2.5F);
  release({SDLK_q});
  run(1);
  press({SDLK_q});
  run(2.5F);
  EXPECT_FALSE(guard.quitRequested());
  EXPECT_NEAR(guard.heldSeconds(), 2.5F, 0.05F);
}

TEST_F(Kiosk, PartsOfTheCombinationOrALostFocusDoNotQuit) {
  press({SDLK_LCTRL, SDLK_q});
  run(5);
  EXPECT_FALSE(guard.quitRequested());
  press({SDLK_LALT});
  run(1);
  // The key-up events go to another window once the game loses the focus.
  guard.handle(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  run(5);
  EXPECT_FALSE(guard.quitRequested());
}

TEST_F(Kiosk, ResetScreenWaitsForTheAdultsCombination) {
  EXPECT_TRUE(guard.allowScene(0));
  EXPECT_FALSE(guard.allowScene(kResetScene));
  EXPECT_TRUE(guard.resetPending());
  press({SDLK_RCTRL, SDLK_LALT, SDLK_q});
  run(KioskGuard::kHoldSeconds + 0.1F);
  // The hold confirmed the reset instead of leaving the game.
  EXPECT_FALSE(guard.quitRequested());
  EXPECT_EQ(loads, std::vector<int>{kResetScene});
  EXPECT_TRUE(guard.allowScene(kResetScene));
  // Once only: the next visit asks again.
  EXPECT_FALSE(guard.allowScene(kResetScene));
  // Still held from the confirmation: it must be let go before it counts again.
  run(KioskGuard::kHoldSeconds + 0.1F);
  EXPECT_EQ(loads.size(), 1U);
}

// The adult is asked on screen, in the middle where every child looks; nothing is
// drawn while no reset waits.
TEST_F(Kiosk, AWaitingResetShowsItsPanel) {
  testing::EngineFixture f({R"({ "objects": [] })"}, {});
  f.engine->loadSceneNow(0);
  engine::Renderer r(f.assets.path(), engine::Renderer::Options{});
  const int cx = static_cast<int>(engine::Engine::kCanvasWidth / 2);
  const int cy = static_cast<int>(engine::Engine::kCanvasHeight / 2);
  const auto frame = [&] {
    r.drawScene(f.scene());
    guard.draw(r);
    r.present();
  };
  frame();
  const auto background = r.pixel(cx - 400, cy + 60);
  EXPECT_GT(background.g, 200) << "no panel before a reset is asked for";
  ASSERT_FALSE(guard.allowScene(kResetScene));
  frame();
  const auto panel = r.pixel(cx - 400, cy + 60);
  EXPECT_LT(panel.g, 100);
  EXPECT_GT(panel.b, 80);
}

TEST_F(Kiosk, AnUnconfirmedResetIsForgotten) {
  EXPECT_FALSE(guard.allowScene(kResetScene));
  run(KioskGuard::kResetPromptSeconds + 0.1F);
  EXPECT_FALSE(guard.resetPending());
  press({SDLK_LCTRL, SDLK_LALT, SDLK_q});
  run(KioskGuard::kHoldSeconds + 0.1F);
  EXPECT_TRUE(loads.empty());
  EXPECT_TRUE(guard.quitRequested());
}

TEST_F(Kiosk, PointerHidesWhenNoMouseMovesAndComesBackWithIt) {
  run(KioskGuard::kPointerIdleSeconds + 0.1F);
  EXPECT_FALSE(guard.pointerShown());
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  EXPECT_FALSE(guard.handle(motion));
  EXPECT_TRUE(guard.pointerShown());
  EXPECT_EQ(pointer, (std::vector<bool>{false, true}));
}

}  // namespace
}  // namespace mesarion::app
