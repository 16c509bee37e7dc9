// What a person setting up a table needs to see (F3): TUIO packets per second,
// the live markers with id, position and angle, the last frame number, the port
// and whether it is open, and the frames per second. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "camera/CameraSession.h"

#include "engine/Layer.h"

namespace mesarion::notices {

class DiagnosticsOverlay final : public engine::Layer {
 public:
  explicit DiagnosticsOverlay(bool visible = false) : visible_(visible) {}

  bool handleEvent(const SDL_Event& event, engine::Renderer& renderer) override;
  void update(float dt) override;
  void draw(engine::Renderer& renderer) override;

  bool visible() const { return visible_; }
  double packetsPerSecond() const { return packetsPerSecond_; }
  double framesPerSecond() const { return framesPerSecond_; }
  // With a camera as the table, its frames per second, losses, mat and cards too.
  void showCamera(std::function<camera::CameraStatus()> status) { camera_ = std::move(status); }
  // At a school's table, one line on the last sync and the records waiting.
  void showSchool(std::function<std::string()> line) { school_ = std::move(line); }

 private:
  void drawCamera(engine::Renderer& r, float& y);

  bool visible_;
  std::function<camera::CameraStatus()> camera_;
  std::function<std::string()> school_;
  float window_ = 0;
  int frames_ = 0;
  std::uint64_t packetsAtWindow_ = 0;
  double packetsPerSecond_ = 0;
  double framesPerSecond_ = 0;
};

}  // namespace mesarion::notices
