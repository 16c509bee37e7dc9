#include "app/ScenePreparer.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"

namespace mesarion::app {

ScenePreparer::ScenePreparer(engine::Engine& engine, engine::Renderer& renderer)
    : engine_(engine), renderer_(renderer) {
  // The last first: scenes are taken from the back.
  for (int i = static_cast<int>(engine.sceneCount()) - 1; i >= 0; --i) {
    if (i != engine.sceneIndex()) scenes_.push_back(i);
  }
}

bool ScenePreparer::step(std::chrono::microseconds budget) {
  if (renderer_.prepareQueued(budget)) return true;
  if (scenes_.empty()) return false;
  const int index = scenes_.back();
  scenes_.pop_back();
  try {
    const auto scene = engine_.buildScene(index);
    renderer_.queuePictures(*scene);
  } catch (const engine::SceneError& e) {
    // Loading it later says so where it matters; here it only goes unprepared.
    engine::log::warning(std::string("Scene not prepared ahead: ") + e.what());
  }
  return true;
}

}  // namespace mesarion::app
