// The profile screen: when its scene starts it lists the profiles of the data
// folder, reads each one's picture once (the avatar it applied in the store,
// else a picture of its own from its name) and makes one target per profile from
// a template: the picture and the name. The targets go on pages, a page template
// under a container each, as many to a page as a page holds; two page turners,
// targets too, show the page before and after, and a row of signs tells which
// page shows. Resting a figure on a profile plays as that child. Holds
// references to objects of its scene. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/SceneObject.h"
#include "engine/ScriptRegistry.h"
#include "engine/Widgets.h"
#include "navigation/DwellSelector.h"

namespace mesarion::navigation {

// The picture a child is known by: the avatar their settings name (idAvatar), or,
// with none or a number without a picture, one of `avatares` chosen by the name.
engine::Picture childPicture(const std::string& nombre, std::optional<std::int32_t> idAvatar,
                             const std::vector<engine::Picture>& avatares);

class SeleccionPerfil : public engine::Script {
 public:
  // The signs of the page row: the page on show, and the others.
  static constexpr const char* kThisPage = "●";
  static constexpr const char* kOtherPage = "○";

  // Set in the scene: the templates of a page and of a profile's target, the
  // container of the pages, how many targets a page holds, the page turners (each
  // with a PasarPagina), the text of the page row, and one picture per avatar number.
  std::string paginaHijo;
  std::string perfilHijo;
  engine::SceneObject* padrePerfiles = nullptr;
  int porPagina = 15;
  engine::SceneObject* anterior = nullptr;
  engine::SceneObject* siguiente = nullptr;
  engine::Text* textoPaginas = nullptr;
  std::vector<engine::Picture> avatares;

  void start() override;

  // Shows page `pagina` (from 0; kept within the pages there are) and only it.
  void mostrarPagina(int pagina);
  void pasarPagina(int paso) { mostrarPagina(pagina_ + paso); }
  int pagina() const { return pagina_; }
  int paginas() const { return static_cast<int>(paginas_.size()); }
  // The page objects, in order.
  const std::vector<engine::SceneObject*>& paginasHechas() const { return paginas_; }

 private:
  MESARION_SCRIPT_ACCESS(SeleccionPerfil);
  // Makes one target on `pagina`. Throws engine::SceneError when the template lacks its shape.
  void InstancePerfil(engine::SceneObject& pagina, const std::string& nombre, const engine::Picture& imagen);
  std::optional<std::int32_t> avatarOf(const std::string& nombre) const;
  void mostrarTurners();

  std::vector<engine::SceneObject*> paginas_;
  int pagina_ = 0;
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

// A page turner of the profile screen: when full (or clicked) it shows the page
// `paso` pages on.
class PasarPagina : public DwellSelector {
 public:
  // Set in the scene: -1 for the page before, 1 for the page after.
  int paso = 1;

  void pasar();

 protected:
  void onComplete() override { pasar(); }

 private:
  MESARION_SCRIPT_ACCESS(PasarPagina);
};

// The menu's "who is playing" control: shows the name and picture of the child
// playing (as the profile screen shows them) on the control it sits on, which
// leads back to the profile screen. With a single profile at the table there is
// nobody else to be, and the control is hidden. Holds references to widgets of
// its scene. Main thread only.
class JugadorActual : public engine::Script {
 public:
  // Set in the scene.
  engine::Image* imagen = nullptr;
  engine::Text* nombre = nullptr;
  std::vector<engine::Picture> avatares;

  void start() override;

 private:
  MESARION_SCRIPT_ACCESS(JugadorActual);
};

}  // namespace mesarion::navigation
