#include "camera/CameraSession.h"

namespace mesarion::camera {

// lastFrameAt_ is declared after capture_, so the silence clock starts once the source is open.
CameraSession::CameraSession(const CaptureSource& source, std::unique_ptr<CardSender> sender)
    : path_(source.path), capture_(source), sender_(std::move(sender)) {}

bool CameraSession::step(std::chrono::milliseconds timeout) {
  std::optional<CapturedFrame> frame = capture_.next(timeout);
  if (!frame) {
    if (!capture_.ended() && std::chrono::steady_clock::now() - lastFrameAt_ > kSilentLimit) {
      throw CaptureError(path_ + ": no frames for " + std::to_string(kSilentLimit.count()) + " s",
                         CaptureError::Reason::Stopped);
    }
    return false;
  }
  lastFrameAt_ = std::chrono::steady_clock::now();
  frame_ = std::move(frame->image);
  tracker_.process(frame_.view(), frame->time);
  if (sender_) sender_->send(tracker_.cards());
  ++frames_;
  if (windowStart_ < 0 || frame->time < windowStart_) {
    windowStart_ = frame->time;
    framesAtWindow_ = frames_;
  } else if (frame->time - windowStart_ >= 1.0) {
    framesPerSecond_ = static_cast<double>(frames_ - framesAtWindow_) / (frame->time - windowStart_);
    windowStart_ = frame->time;
    framesAtWindow_ = frames_;
  }
  return true;
}

CameraStatus CameraSession::status() const {
  CameraStatus s;
  s.running = true;
  s.framesPerSecond = framesPerSecond_;
  s.frames = frames_;
  s.dropped = capture_.dropped();
  s.decodeFailures = capture_.decodeFailures();
  s.matSeen = tracker_.mat().known();
  s.cornersSeen = tracker_.mat().cornersSeen();
  s.cards = tracker_.cards();
  return s;
}

}  // namespace mesarion::camera
