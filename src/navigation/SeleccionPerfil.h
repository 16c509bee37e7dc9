// The profile screen: when its scene starts it lists the profiles of the data
// folder, reads each child's picture once (classPictures) and makes one target
// per profile from a template: the avatar, the sign and the name. The targets
// go on pages, a page template under a container each, as many to a page as a
// page holds; two page turners, targets too, show the page before and after,
// and a row of signs tells which page shows. Resting a figure on a profile
// plays as that child. Holds references to objects of its scene. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/SceneObject.h"
#include "engine/ScriptRegistry.h"
#include "engine/Widgets.h"
#include "navigation/DwellSelector.h"

namespace mesarion::navigation {

// How a child is shown, so that one who cannot read yet finds themselves: their
// avatar and, beside it, a sign no classmate shares.
struct ChildPicture {
  engine::Picture avatar;
  engine::Picture sign;
};

// The picture of the child whose picture number is `number` (see
// data::pictureNumbers): the avatar their settings name (idAvatar), or, with none
// or a number without a picture, one of `avatares` by the picture number; and one
// of `signos` by the number too. Every pair of avatar and sign comes once before
// any repeats.
ChildPicture childPicture(std::int32_t number, std::optional<std::int32_t> idAvatar,
                          const std::vector<engine::Picture>& avatares, const std::vector<engine::Picture>& signos);

// The pictures of the profiles `names` of the data folder `root`, in that order.
// A profile's picture number is stored in its settings the first time it is seen
// here (its settings are made when it has none yet). Opens each profile's settings once.
std::vector<ChildPicture> classPictures(const std::filesystem::path& root, const std::vector<std::string>& names,
                                        const std::vector<engine::Picture>& avatares,
                                        const std::vector<engine::Picture>& signos);

class SeleccionPerfil : public engine::Script {
 public:
  // The signs of the page row: the page on show, and the others.
  static constexpr const char* kThisPage = "●";
  static constexpr const char* kOtherPage = "○";

  // Set in the scene: the templates of a page and of a profile's target, the
  // container of the pages, how many targets a page holds, the page turners (each
  // with a PasarPagina), the text of the page row, one picture per avatar number
  // and the children's signs.
  std::string paginaHijo;
  std::string perfilHijo;
  engine::SceneObject* padrePerfiles = nullptr;
  int porPagina = 15;
  engine::SceneObject* anterior = nullptr;
  engine::SceneObject* siguiente = nullptr;
  engine::Text* textoPaginas = nullptr;
  std::vector<engine::Picture> avatares;
  std::vector<engine::Picture> signos;

  void start() override;

  // Shows page `pagina` (from 0; kept within the pages there are) and only it.
  void mostrarPagina(int pagina);
  // `paso` pages on (back when negative), as far as there are pages.
  void pasarPagina(int paso);
  int pagina() const { return pagina_; }
  int paginas() const { return static_cast<int>(paginas_.size()); }
  // The page objects, in order.
  const std::vector<engine::SceneObject*>& paginasHechas() const { return paginas_; }

 private:
  MESARION_SCRIPT_ACCESS(SeleccionPerfil);
  // Makes one target on `pagina`. Throws engine::SceneError when the template lacks its shape.
  void InstancePerfil(engine::SceneObject& pagina, const std::string& nombre, const ChildPicture& imagen);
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
  engine::Image* signo = nullptr;
  engine::Text* nombre = nullptr;
  std::vector<engine::Picture> avatares;
  std::vector<engine::Picture> signos;

  void start() override;

 private:
  MESARION_SCRIPT_ACCESS(JugadorActual);
};

}  // namespace mesarion::navigation
