// One camera at work: frames from the capture through the card tracker to the
// card sender, one frame per step, with the counts a person setting up needs.
// Owns all three; one thread at a time.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "camera/Capture.h"
#include "camera/CardSender.h"
#include "camera/CardTracker.h"

namespace mesarion::camera {

struct CameraStatus {
  bool running = false;
  std::string problem;  // why the camera is not running, in the library's words; empty while it runs
  std::string said;     // what happened, short and in Spanish, for the people at the table
  double framesPerSecond = 0;
  std::uint64_t frames = 0;
  std::uint64_t dropped = 0;
  std::uint64_t decodeFailures = 0;
  bool matSeen = false;
  int cornersSeen = 0;
  std::vector<CardPose> cards;
};

class CameraSession {
 public:
  // A source that gives no frame for this long, with no end said, has stopped: some
  // cameras, unplugged, just stop giving frames without an error.
  static constexpr std::chrono::seconds kSilentLimit{3};

  // Throws CaptureError when the source cannot be opened.
  CameraSession(const CaptureSource& source, std::unique_ptr<CardSender> sender);

  // Takes the next frame and sends its cards; false when no frame came within
  // `timeout` or the input ended (ended()). Throws CaptureError when the source fails
  // or has given no frame for kSilentLimit.
  bool step(std::chrono::milliseconds timeout);
  bool ended() const { return capture_.ended(); }
  std::optional<Capture::ShortEnd> endedEarly() const { return capture_.endedEarly(); }

  const CardTracker& tracker() const { return tracker_; }
  const GreyImage& lastFrame() const { return frame_; }
  CameraStatus status() const;

 private:
  std::string path_;
  Capture capture_;
  std::chrono::steady_clock::time_point lastFrameAt_ = std::chrono::steady_clock::now();
  std::unique_ptr<CardSender> sender_;
  CardTracker tracker_;
  GreyImage frame_;
  std::uint64_t frames_ = 0;
  // Frames per second over the last second of frame times.
  double windowStart_ = -1;
  std::uint64_t framesAtWindow_ = 0;
  double framesPerSecond_ = 0;
};

}  // namespace mesarion::camera
