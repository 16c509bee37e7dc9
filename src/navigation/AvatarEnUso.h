// Shows the avatar the player applied in the store on a picture of another screen
// (the menu's "Mi avatar" target), so the target looks like what it opens. With
// none applied, or a number without a picture, the picture stays as the scene set
// it. Holds a reference to the image. Main thread only.
#pragma once

#include <vector>

#include "engine/ScriptRegistry.h"
#include "engine/Widgets.h"

namespace mesarion::navigation {

class AvatarEnUso : public engine::Script {
 public:
  // Set in the scene: the picture to change, and the avatar pictures by idAvatar.
  engine::Image* imagen = nullptr;
  std::vector<engine::Picture> avatares;

  void start() override;
};

}  // namespace mesarion::navigation
