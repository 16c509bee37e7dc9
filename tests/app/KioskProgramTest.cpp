// The whole game in kiosk mode on SDL's dummy video driver (no display needed), with
// key and window events pushed into SDL's queue from another thread as a keyboard
// and a window manager would send them: Esc and the window's close leave it running,
// and only the adult's held Ctrl+Alt+Q ends it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/Application.h"
#include "common/Log.h"
#include "support/TempDir.h"

namespace mesarion::app {
namespace {

using namespace std::chrono_literals;

void push(const SDL_Event& event) {
  SDL_Event copy = event;
  ASSERT_EQ(SDL_PushEvent(&copy), 1) << SDL_GetError();
}

void pushKey(SDL_Keycode code, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = code;
  push(e);
}

TEST(KioskProgram, EscAndClosingAreIgnoredAndTheAdultsHoldEndsTheGame) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  testing::TempDir dir;
  Options options;
  options.kiosk = true;
  options.mute = true;
  options.virtualTable = false;
  options.dataDir = dir.path().string();
  options.tuioPort = 39571;
  // Only a kiosk that never lets go runs this long; the test then fails, not hangs.
  options.seconds = 120;
  engine::log::Capture log;
  Application app(options, "mesarion");

  std::thread keyboard([] {
    // The game's window (and with it SDL's event queue) opens on the main thread.
    const auto giveUp = std::chrono::steady_clock::now() + 60s;
    while (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
      if (std::chrono::steady_clock::now() > giveUp) return;  // the game never opened: it failed to start
      std::this_thread::sleep_for(10ms);
    }
    std::this_thread::sleep_for(200ms);
    pushKey(SDLK_ESCAPE, true);
    pushKey(SDLK_ESCAPE, false);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    push(close);
    pushKey(SDLK_LCTRL, true);
    pushKey(SDLK_LALT, true);
    pushKey(SDLK_q, true);
  });
  const int status = app.run();
  keyboard.join();

  EXPECT_EQ(status, 0);
  EXPECT_TRUE(log.contains(engine::LogLevel::Info, "Kiosk: Esc and closing the window do nothing"));
  // Ended by the hold, not by Esc, the close or the time limit.
  EXPECT_EQ(log.count("Kiosk: an adult left the game."), 1U);
  EXPECT_FALSE(log.contains(engine::LogLevel::Warning, "The window's icon")) << "the icon travels with the assets";
}

}  // namespace
}  // namespace mesarion::app
