// The profile screen: when its scene starts it lists the profiles of the data
// folder and makes one target per profile from a template under a container:
// the profile's avatar (the one it applied in the store, else the default
// picture) and its name. Resting a figure on one plays as that profile. Holds
// references to objects of its scene. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/SceneObject.h"
#include "engine/ScriptRegistry.h"
#include "engine/Widgets.h"
#include "navigation/DwellSelector.h"

namespace mesarion::navigation {

class SeleccionPerfil : public engine::Script {
 public:
  // The screen has room for this many targets big enough for a figure.
  static constexpr std::size_t kMaxShown = 18;

  // Set in the scene: the template's name, the container, one picture per avatar
  // number and the picture of a profile with no avatar yet.
  std::string perfilHijo;
  engine::SceneObject* padrePerfiles = nullptr;
  std::vector<engine::Picture> avatares;
  engine::Picture avatarInicial;

  void start() override;

  // Makes one target. Throws engine::SceneError when the template lacks its shape.
  void InstancePerfil(const std::string& nombre);

 private:
  MESARION_SCRIPT_ACCESS(SeleccionPerfil);
  engine::Picture avatarOf(const std::string& nombre) const;
};

// The target of one profile: when full it makes its profile the one played and
// opens `id_scene`.
class BotonPerfil : public DwellSelector {
 public:
  // Set by the profile screen on each target.
  std::string perfil;
  // Set in the scene: the scene to open once chosen.
  engine::SceneRef id_scene;

  void sceneChange();

 protected:
  void onComplete() override { sceneChange(); }

 private:
  MESARION_SCRIPT_ACCESS(BotonPerfil);
};

}  // namespace mesarion::navigation
