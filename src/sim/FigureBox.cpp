#include "sim/FigureBox.h"

#include <string_view>

#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"

namespace mesarion::sim {

namespace {

constexpr std::string_view kPrefix = "Figura";

std::optional<int> figureNumber(std::string_view name) {
  // Exactly one character may follow the prefix: "Figura7" gives 7, "Figura" and "Figura12" give
  // none.
  if (name.size() != kPrefix.size() + 1 || name.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  const char digit = name.back();
  if (digit < '1' || digit > '9') return std::nullopt;
  return digit - '0';
}

}  // namespace

std::optional<int> figurePictureAt(const engine::Scene& scene, engine::Vec2 p) {
  std::optional<int> found;
  scene.forEachObject([&](engine::SceneObject& o) {
    const auto n = figureNumber(o.name());
    if (!n || !o.shownOnScreen()) return;
    const auto* image = o.getComponent<engine::Image>();
    if (image == nullptr || !image->enabled() || !o.worldRect().contains(p)) return;
    found = n;
  });
  return found;
}

}  // namespace mesarion::sim
