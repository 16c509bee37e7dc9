// An engine on a temporary assets folder and data folder, with silent sound and
// frames driven by hand at a fixed step.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Scene.h"
#include "support/TempDir.h"

namespace mesarion::testing {

class EngineFixture {
 public:
  // Scene files by index, as JSON texts; every listed picture name gets a tiny SVG.
  // `listKeys` are more members of the scene list ("colors", "templates"), as JSON text.
  explicit EngineFixture(const std::vector<std::string>& scenes = {}, const std::vector<std::string>& pictures = {},
                         const std::string& listKeys = "") {
    std::string index = "{\"scenes\": [";
    for (std::size_t i = 0; i < scenes.size(); ++i) {
      const std::string name = "scene" + std::to_string(i) + ".json";
      assets.write("scenes/" + name, scenes[i]);
      index += (i ? ", \"" : "\"") + name + "\"";
    }
    assets.write("scenes/index.json", index + "]" + (listKeys.empty() ? "" : ", " + listKeys) + "}");
    for (const auto& p : pictures) {
      assets.write("art/" + p + ".svg",
                   "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'><rect width='8' height='8' "
                   "fill='#f00'/></svg>");
    }
    hasScenes_ = !scenes.empty();
    makeEngine();
  }

  void makeEngine() {
    engine.reset();
    engine =
        std::make_unique<engine::Engine>(engine::Platform(assets.path(), data.path()),
                                         std::make_unique<engine::Settings>(data / engine::Settings::kFileName), audio);
    if (hasScenes_) engine->loadSceneList();
  }

  void frames(int count, float dt = 0.02F) {
    for (int i = 0; i < count; ++i) engine->tick(dt);
  }

  engine::Scene& scene() { return *engine->scene(); }

  TempDir assets;
  TempDir data;
  engine::SilentAudioOutput audio;
  std::unique_ptr<engine::Engine> engine;

 private:
  bool hasScenes_ = false;
};

}  // namespace mesarion::testing
