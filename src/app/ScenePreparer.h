// Makes the pictures of the scenes not shown yet, at the sizes they are drawn, in
// the time a frame leaves over, so that the first visit of a scene finds them made.
// One scene file is read at a time, and its pictures are made a few per frame.
// Main thread only.
#pragma once

#include <chrono>
#include <vector>

namespace mesarion::engine {
class Engine;
class Renderer;
}  // namespace mesarion::engine

namespace mesarion::app {

class ScenePreparer {
 public:
  // Every scene of the list but the one shown now.
  ScenePreparer(engine::Engine& engine, engine::Renderer& renderer);

  // Works for about `budget`; false once every scene is prepared.
  bool step(std::chrono::microseconds budget);

 private:
  engine::Engine& engine_;
  engine::Renderer& renderer_;
  std::vector<int> scenes_;
};

}  // namespace mesarion::app
