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

  // What `problem` is told: what happened, in Spanish, and the detail in the
  // library's own words; both empty when the camera runs again.
  using ProblemTold = std::function<void(const std::string& said, const std::string& detail)>;

  // `port` gives the game's local TUIO port (0 while it has none); `problem` is
  // told, on this thread, each new reason the camera does not run.
  CameraThread(CaptureSource source, std::function<std::int32_t()> port, ProblemTold problem = {});
  ~CameraThread();
  CameraThread(const CameraThread&) = delete;
  CameraThread& operator=(const CameraThread&) = delete;

  CameraStatus status() const;

 private:
  void run(std::stop_token stop);
  void report(const std::string& problem, const std::string& said);
  void reportEnd(const CameraSession& session);

  CaptureSource source_;
  std::function<std::int32_t()> port_;
  ProblemTold problem_;
  mutable std::mutex mutex_;
  std::condition_variable_any wake_;
  CameraStatus status_;
  std::jthread thread_;
};

}  // namespace mesarion::camera
