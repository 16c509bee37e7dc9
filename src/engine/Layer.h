// Something the application runs beside the scene every frame: the virtual
// table, the diagnostics overlay. Main thread only.
#pragma once

union SDL_Event;

namespace mesarion::engine {

class Renderer;

class Layer {
 public:
  virtual ~Layer() = default;
  // True when the layer used the event, so the scene does not see it.
  virtual bool handleEvent(const SDL_Event& /*event*/, Renderer& /*renderer*/) { return false; }
  virtual void update(float /*dt*/) {}
  virtual void draw(Renderer& /*renderer*/) {}
};

}  // namespace mesarion::engine
