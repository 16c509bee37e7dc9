// The camera tracker inside the game: a thread of its own that runs a camera
// session and sends its cards to the game's own TUIO port. When the camera is
// missing, busy or unplugged it says why once and tries again every few seconds.
// Owns the thread; status() may be called from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "camera/CameraSession.h"

namespace mesarion::camera {

class CameraThread {
 public:
  static constexpr std::chrono::seconds kRetryInterval{3};

  // `port` gives the game's local TUIO port (0 while it has none); `problem` is
  // told, on this thread, each new reason the camera does not run, and "" when it runs again.
  CameraThread(CaptureSource source, std::function<std::int32_t()> port,
               std::function<void(const std::string&)> problem = {});
  ~CameraThread();
  CameraThread(const CameraThread&) = delete;
  CameraThread& operator=(const CameraThread&) = delete;

  CameraStatus status() const;

 private:
  void run(std::stop_token stop);
  void report(const std::string& problem);

  CaptureSource source_;
  std::function<std::int32_t()> port_;
  std::function<void(const std::string&)> problem_;
  mutable std::mutex mutex_;
  std::condition_variable_any wake_;
  CameraStatus status_;
  std::jthread thread_;
};

}  // namespace mesarion::camera
