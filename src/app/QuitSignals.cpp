/*
 * Keeps the number of the last SIGTERM or SIGINT in an atomic that received() reads, with the
 * handlers in place for the life of a QuitSignals and the earlier ones restored after it.
 */
#include "app/QuitSignals.h"

#include <atomic>

namespace mesarion::app {

namespace {

std::atomic<int> gReceived{0};
static_assert(std::atomic<int>::is_always_lock_free, "the flag must be safe to set from a signal handler");

extern "C" void onQuitSignal(int signal) { gReceived.store(signal, std::memory_order_relaxed); }

}  // namespace

QuitSignals::QuitSignals() {
  // Cleared before the handlers go in, so a signal arriving right after is kept.
  gReceived.store(0);
  struct sigaction action {};
  action.sa_handler = onQuitSignal;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls resume; the loop sees the flag within one frame.
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, &oldTerm_);
  sigaction(SIGINT, &action, &oldInt_);
}

QuitSignals::~QuitSignals() {
  sigaction(SIGTERM, &oldTerm_, nullptr);
  sigaction(SIGINT, &oldInt_, nullptr);
}

int QuitSignals::received() const { return gReceived.load(std::memory_order_relaxed); }

}  // namespace mesarion::app
