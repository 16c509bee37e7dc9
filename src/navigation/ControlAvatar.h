// The avatar and progress screen: when its scene starts it shows the earned
// badges, the share of levels with a star as a bar and a caption, and the rank
// that share gives; two operations for the scene's controls show the money and
// the applied avatar. Every badge and avatar number is checked against the
// objects the scene gives. Holds references to widgets of its scene. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/SceneObject.h"
#include "engine/ScriptRegistry.h"
#include "engine/Widgets.h"

namespace mesarion::navigation {

class ControlAvatar : public engine::Script {
 public:
  // Set in the scene.
  std::vector<int> badges;
  std::vector<engine::SceneObject*> badgesUser;
  // The grey place of each badge, by the same index: it tells how the badge is won
  // and is hidden once the badge is earned.
  std::vector<engine::SceneObject*> huecos;
  engine::Text* textMoney = nullptr;
  engine::Slider* barraProgreso = nullptr;
  engine::Text* sliderText = nullptr;
  engine::Image* avatarImage = nullptr;
  std::vector<engine::SceneObject*> avatarAnimacion;
  engine::Text* rangoAvatar = nullptr;

  // The opening sequence (ComandoDB has opened the database in the first start step).
  void start() override;

  // Runs "select <item> from <tabla> where <campo> <comparador> <dato>" and shows the
  // badge whose picture number stands in column 3 of each row. Returns 0.
  int ComandoWhere(std::string_view item, std::string_view tabla, std::string_view campo, std::string_view comparador,
                   std::int32_t dato);
  // Whole percent of the levels that carry at least one star; 0 for an empty table.
  float FuncCOUNT();
  void RangodelAvatar(float exp);
  void ActualizarDinero();
  void MostrarAvatar();
  // Shows badge object numInsignia - 1; a number without an object is logged and skipped.
  void activarBadges(int numInsignia);

  float progress() const { return progreso; }

 private:
  MESARION_SCRIPT_ACCESS(ControlAvatar);

  float progreso = 0;
};

// The rank for a whole percentage of starred levels, or nullptr for a value the
// ladder does not cover (above 100 or not a number).
const char* rankFor(float exp);

// A float in the general numeric format: at most `significantDigits` significant
// digits, no trailing zeros, no decimal point for whole values (25 -> "25", 12.5 -> "12.5").
std::string generalNumber(float value, int significantDigits);

}  // namespace mesarion::navigation
