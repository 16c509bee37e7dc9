/*
 * Keeps a camera session running on its own thread, opening a new one after a failure or the end
 * of the input. The thread writes status_ under mutex_, and status() copies it out.
 */
#include "camera/CameraThread.h"

namespace mesarion::camera {

namespace {
constexpr std::chrono::milliseconds kFrameWait{200};
}

CameraThread::CameraThread(CaptureSource source, std::function<std::int32_t()> port,
                           std::function<void(const std::string&)> problem)
    : source_(std::move(source)), port_(std::move(port)), problem_(std::move(problem)) {
  status_.problem = "starting";
  thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

// thread_ is the last member, so it is destroyed, and joined, before the members that run() uses.
CameraThread::~CameraThread() {
  thread_.request_stop();
  wake_.notify_all();
}

CameraStatus CameraThread::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

void CameraThread::report(const std::string& problem) {
  bool changed = false;
  {
    std::lock_guard lock(mutex_);
    changed = status_.problem != problem;
    status_ = CameraStatus{};
    status_.problem = problem;
  }
  // Called without the lock, so the callback may call status().
  if (changed && problem_) problem_(problem);
}

void CameraThread::run(std::stop_token stop) {
  while (!stop.stop_requested()) {
    try {
      CameraSession session(source_, std::make_unique<CardSender>("127.0.0.1", port_));
      report("");
      while (!stop.stop_requested() && !session.ended()) {
        session.step(kFrameWait);
        CameraStatus s = session.status();
        std::lock_guard lock(mutex_);
        status_ = std::move(s);
      }
      if (session.ended()) report(source_.path + ": the input ended");
    } catch (const CaptureError& e) {
      report(e.what());
    }
    // The session has been destroyed by now, so the camera is released during the wait. A stop
    // request ends the wait early.
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, stop, kRetryInterval, [] { return false; });
  }
}

}  // namespace mesarion::camera
