// Grey frames from a camera (a V4L2 device), a video file or a folder of
// pictures, each a GStreamer pipeline ending in an appsink. Owns the pipeline;
// one thread at a time calls next(). GStreamer's headers stay out of this one.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "camera/GreyImage.h"

namespace mesarion::camera {

struct CaptureSource {
  enum class Kind { Device, File, Folder };
  Kind kind = Kind::Device;
  std::string path = "/dev/video0";
  int width = 0;  // 0: as the source gives it
  int height = 0;
  int fps = 0;  // for a camera, the rate to ask for; for a folder, the rate to play it at
  // Play files and folders at their own pace, as a camera would; else as fast as they decode.
  bool realTime = true;
};

// The source could not be opened or stopped working: one line a person can act on,
// in the library's own words, and what kind of trouble it is.
class CaptureError : public std::runtime_error {
 public:
  enum class Reason { NotFound, Busy, CannotOpen, Stopped, Unreadable, NoPictures, Other };
  explicit CaptureError(const std::string& what, Reason reason = Reason::Other)
      : std::runtime_error(what), reason_(reason) {}
  Reason reason() const { return reason_; }

 private:
  Reason reason_;
};

// What happened, short and in Spanish, for the people at the table; the library's
// own words (English) may follow it as the detail.
std::string inSpanish(CaptureError::Reason reason);

struct CapturedFrame {
  GreyImage image;
  double time = 0;  // seconds since the capture started, from the frame's own time stamp
};

struct CameraInfo {
  std::string name;
  std::string device;
  std::vector<std::string> sizes;  // "1280x720", largest first
};

class Capture {
 public:
  // A folder is played at this rate when none is given.
  static constexpr int kDefaultFolderFps = 30;

  // Starts the pipeline; throws CaptureError when the source cannot be opened.
  explicit Capture(const CaptureSource& source);
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  // The next frame, waiting at most `timeout`; none on a timeout, and none with
  // ended() true at the end of a file or folder. Throws CaptureError when the
  // source fails (a camera unplugged).
  std::optional<CapturedFrame> next(std::chrono::milliseconds timeout);
  bool ended() const { return ended_; }
  // A file that ended well before the length it declares (cut short, a copy not
  // finished): the seconds it gave and the seconds it should have; none otherwise.
  struct ShortEnd {
    double gave = 0;
    double declared = 0;
  };
  std::optional<ShortEnd> endedEarly() const;

  // Frames a decoder could not read (skipped), and frames the camera numbered
  // but never delivered.
  std::uint64_t decodeFailures() const;
  std::uint64_t dropped() const { return dropped_; }

  // The cameras this machine has, with the sizes each offers.
  static std::vector<CameraInfo> list();
  // Whether `path` names a folder of pictures (else a video file), by what is there.
  static CaptureSource::Kind kindOfInput(const std::string& path);

  // GStreamer's side, named here only so its callbacks can reach it.
  struct Pipeline;

 private:
  void drainBus();

  std::unique_ptr<Pipeline> p_;
  bool ended_ = false;
  std::uint64_t decodeFailures_ = 0;
  std::uint64_t dropped_ = 0;
  std::optional<std::uint64_t> lastOffset_;
  std::optional<std::uint64_t> firstPts_;
  // What a file declares it lasts, and how far its frames got (seconds).
  std::optional<double> declared_;
  double reached_ = 0;
};

}  // namespace mesarion::camera
