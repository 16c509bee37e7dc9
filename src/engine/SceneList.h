// The scene list, assets/scenes/index.json: the scene files in order, the colours
// every scene file may name and the templates every scene file may use. Read once
// when the game starts; read-only afterwards.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Math.h"

namespace mesarion::engine {

// A colour written as [r, g, b] or [r, g, b, a], channels 0 to 255; throws FieldError.
Color colourFromArray(const nlohmann::json& j);

struct SceneList {
  // File names in the scenes folder ("mapa.json"); a scene's index is its place here.
  std::vector<std::string> files;
  // Named colours ("azul"), for any "color" of a scene file.
  std::map<std::string, Color, std::less<>> colours;
  // Templates any scene file may "use"; a file's own template of the same name wins.
  nlohmann::json templates = nlohmann::json::object();

  // Throws SceneError naming the file and the JSON path.
  static SceneList read(const std::string& indexFile);

  // A scene is named by its file without ".json": "mapa" is mapa.json.
  std::optional<int> indexOf(std::string_view name) const;
};

}  // namespace mesarion::engine
