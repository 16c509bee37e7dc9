#include "app/QuitSignals.h"

#include <atomic>
#include <cstddef>

namespace mesarion::app {

namespace {

std::atomic<int> gReceived{0};
static_assert(std::atomic<int>::is_always_lock_free, "the flag must be safe to set from a signal handler");

extern "C" void onQuitSignal(int signal) { gReceived.store(signal, std::memory_order_relaxed); }

}  // namespace

QuitSignals::QuitSignals() {
  gReceived.store(0);
  struct sigaction action {};
  action.sa_handler = onQuitSignal;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls resume; the loop sees the flag within one frame.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], nullptr, &old_[i]);
    if (old_[i].sa_handler == SIG_IGN) continue;
    sigaction(kSignals[i], &action, nullptr);
  }
}

QuitSignals::~QuitSignals() {
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &old_[i], nullptr);
}

int QuitSignals::received() const { return gReceived.load(std::memory_order_relaxed); }

}  // namespace mesarion::app
