// SIGTERM, SIGINT and SIGHUP as a request to quit, like closing the window: the
// handler only sets a flag, and the frame loop, which polls it, ends the run so
// that the quit hooks run and the stores close. The same with a window and without
// one (SDL is told to leave the signals alone). A signal the game was started with
// ignored (`cmd &` from a script, `nohup`) stays ignored, as a shell expects. The
// previous handlers come back when the object goes. One object at a time; main
// thread only.
#pragma once

#include <csignal>
#include <iterator>

namespace mesarion::app {

class QuitSignals {
 public:
  // The signals that quit, in the order their handlers are installed.
  static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

  QuitSignals();
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // The signal received, 0 while none was.
  int received() const;

 private:
  struct sigaction old_[std::size(kSignals)]{};
};

}  // namespace mesarion::app
