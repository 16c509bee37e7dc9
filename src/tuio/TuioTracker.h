// The sending side of TUIO 1.1: markers placed, moved, turned and lifted are
// written as "/tuio/2Dobj" bundles (source, alive, set, fseq) the way a tracker
// makes them, with a new session id for each placement and a rising frame
// number. Used by the virtual table and the scripted tracker. One thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mesarion::tuio {

class TuioTracker {
 public:
  struct Marker {
    std::int32_t symbol = 0;
    std::int64_t session = 0;
    float x = 0;
    float y = 0;
    float angle = 0;  // radians
    // Sent as they are; a tracker that measures no motion leaves them at zero.
    float xSpeed = 0;
    float ySpeed = 0;
    float rotationSpeed = 0;
    float motionAcceleration = 0;
    float rotationAcceleration = 0;
  };

  explicit TuioTracker(std::string source = "mesarion");

  // A marker put down (again) gets a new session id.
  void place(std::int32_t symbol, float x, float y, float angle = 0);
  // Moves a marker that is down; places it when it is not.
  void move(std::int32_t symbol, float x, float y);
  void turn(std::int32_t symbol, float angle);
  // The speeds and accelerations the next frames send for a marker that is down.
  void setMotion(std::int32_t symbol, float xSpeed, float ySpeed, float rotationSpeed, float motionAcceleration,
                 float rotationAcceleration);
  void lift(std::int32_t symbol);
  void liftAll();

  bool isDown(std::int32_t symbol) const { return markers_.contains(symbol); }
  bool anyDown() const { return !markers_.empty(); }
  std::optional<Marker> marker(std::int32_t symbol) const;
  std::vector<Marker> markers() const;
  std::int32_t frame() const { return frame_; }

  // The next frame's bundle, as bytes ready to send; each call is a new frame.
  std::vector<std::uint8_t> nextFrame();

 private:
  std::string source_;
  std::map<std::int32_t, Marker> markers_;
  std::int64_t nextSession_ = 1;
  std::int32_t frame_ = 0;
};

}  // namespace mesarion::tuio
