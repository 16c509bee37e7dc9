// SIGTERM and SIGINT as a request to quit, like closing the window: the handler
// only sets a flag, and the frame loop, which polls it, ends the run so that the
// quit hooks run and the stores close. The previous handlers come back when the
// object goes. One object at a time; main thread only.
#pragma once

#include <csignal>

namespace mesarion::app {

class QuitSignals {
 public:
  QuitSignals();
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // The signal received, 0 while none was.
  int received() const;

 private:
  struct sigaction oldTerm_ {};
  struct sigaction oldInt_ {};
};

}  // namespace mesarion::app
