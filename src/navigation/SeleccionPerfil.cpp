#include "navigation/SeleccionPerfil.h"

#include <algorithm>

#include "data/PlayerKeys.h"
#include "data/Profiles.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Settings.h"
#include "navigation/ProfileSwitch.h"
#include "navigation/TemplateShape.h"

namespace mesarion::navigation {

namespace {

constexpr std::size_t kChildAvatar = 1;
constexpr std::size_t kChildNombre = 2;

}  // namespace

engine::Picture childPicture(const std::string& nombre, std::optional<std::int32_t> idAvatar,
                             const std::vector<engine::Picture>& avatares) {
  if (avatares.empty()) return {};
  if (idAvatar && *idAvatar >= 0 && static_cast<std::size_t>(*idAvatar) < avatares.size()) {
    return avatares[static_cast<std::size_t>(*idAvatar)];
  }
  return avatares[data::defaultPicture(nombre, avatares.size())];
}

void SeleccionPerfil::start() {
  TemplateShape::requireTemplate(*this, paginaHijo);
  TemplateShape::requireTemplate(*this, perfilHijo);
  TemplateShape::requireParent(*this, paginaHijo, padrePerfiles);
  const auto* chooser = engine().services().get<ProfileSwitch>();
  if (chooser == nullptr) {
    engine::log::error("No hay perfiles que elegir: el juego no los ofrece");
    mostrarTurners();
    return;
  }
  const std::size_t perPage = static_cast<std::size_t>(std::max(1, porPagina));
  const std::vector<std::string> nombres = data::listProfiles(chooser->current().root);
  // Each child's settings are opened here once; turning pages only shows what was made.
  for (std::size_t i = 0; i < nombres.size(); ++i) {
    if (i % perPage == 0) paginas_.push_back(&scene().instantiate(paginaHijo, *padrePerfiles));
    InstancePerfil(*paginas_.back(), nombres[i], childPicture(nombres[i], avatarOf(nombres[i]), avatares));
  }
  mostrarPagina(0);
}

void SeleccionPerfil::mostrarPagina(int pagina) {
  pagina_ = std::clamp(pagina, 0, std::max(0, paginas() - 1));
  for (std::size_t i = 0; i < paginas_.size(); ++i) paginas_[i]->setActive(static_cast<int>(i) == pagina_);
  mostrarTurners();
}

void SeleccionPerfil::mostrarTurners() {
  if (anterior != nullptr) anterior->setActive(pagina_ > 0);
  if (siguiente != nullptr) siguiente->setActive(pagina_ + 1 < paginas());
  if (textoPaginas == nullptr) return;
  std::string signs;
  for (int i = 0; paginas() > 1 && i < paginas(); ++i) {
    if (i > 0) signs += " ";
    signs += i == pagina_ ? kThisPage : kOtherPage;
  }
  textoPaginas->setText(signs);
}

std::optional<std::int32_t> SeleccionPerfil::avatarOf(const std::string& nombre) const {
  const auto* chooser = engine().services().get<ProfileSwitch>();
  const auto file = data::profileFolder(chooser->current().root, nombre) / engine::Settings::kFileName;
  std::error_code ec;
  // Opening a profile's settings would make them: one never played has no avatar.
  if (!std::filesystem::exists(file, ec)) return std::nullopt;
  try {
    engine::Settings settings(file);
    if (!settings.has(data::keys::idAvatar)) return std::nullopt;
    const std::int32_t id = settings.get(data::keys::idAvatar);
    if (id < 0 || static_cast<std::size_t>(id) >= avatares.size()) {
      engine::log::error("El perfil " + nombre + " tiene el avatar " + std::to_string(id) + ", que no existe");
    }
    return id;
  } catch (const std::exception& e) {
    engine::log::error("No se puede leer el avatar del perfil " + nombre + ": " + e.what());
  }
  return std::nullopt;
}

void SeleccionPerfil::InstancePerfil(engine::SceneObject& pagina, const std::string& nombre,
                                     const engine::Picture& imagen) {
  engine::SceneObject& boton = scene().instantiate(perfilHijo, pagina);
  const TemplateShape shape(*this, perfilHijo, boton);
  auto& avatar = shape.on<engine::Image>(shape.child(kChildAvatar), "image widget (the avatar)");
  auto& texto = shape.on<engine::Text>(shape.child(kChildNombre), "text widget (the name)");
  auto& selector = shape.on<BotonPerfil>(boton, "BotonPerfil target");
  avatar.picture = imagen;
  texto.setText(nombre);
  selector.perfil = nombre;
  boton.localScale = {1, 1, 1};
}

void BotonPerfil::sceneChange() {
  auto* chooser = engine().services().get<ProfileSwitch>();
  if (chooser == nullptr || perfil.empty()) {
    engine::log::error("Este objetivo no tiene perfil");
    return;
  }
  try {
    chooser->use(perfil);
  } catch (const std::exception& e) {
    engine::log::error("No se puede jugar con el perfil " + perfil + ": " + e.what());
    return;
  }
  engine().loadScene(id_scene.index);
}

void PasarPagina::pasar() {
  auto* screen = scene().findScript<SeleccionPerfil>();
  if (screen == nullptr) {
    engine::log::error("Este botón no tiene páginas que pasar");
    return;
  }
  screen->pasarPagina(paso);
}

void JugadorActual::start() {
  const auto* chooser = engine().services().get<ProfileSwitch>();
  if (chooser == nullptr || data::listProfiles(chooser->current().root).size() < 2) {
    sceneObject().setActive(false);
    return;
  }
  const std::string& who = chooser->current().name;
  auto& settings = engine().settings();
  const std::optional<std::int32_t> id =
      settings.has(data::keys::idAvatar) ? std::optional(settings.get(data::keys::idAvatar)) : std::nullopt;
  if (imagen != nullptr) imagen->picture = childPicture(who, id, avatares);
  if (nombre != nullptr) nombre->setText(who);
}

MESARION_SCRIPT(SeleccionPerfil, field("paginaHijo", &SeleccionPerfil::paginaHijo),
                field("perfilHijo", &SeleccionPerfil::perfilHijo),
                field("padrePerfiles", &SeleccionPerfil::padrePerfiles),
                field("porPagina", &SeleccionPerfil::porPagina), field("anterior", &SeleccionPerfil::anterior),
                field("siguiente", &SeleccionPerfil::siguiente),
                field("textoPaginas", &SeleccionPerfil::textoPaginas), field("avatares", &SeleccionPerfil::avatares));

MESARION_SCRIPT(BotonPerfil, MESARION_DWELL_FIELDS(BotonPerfil), field("id_scene", &BotonPerfil::id_scene),
                operation("sceneChange", &BotonPerfil::sceneChange));

MESARION_SCRIPT(PasarPagina, MESARION_DWELL_FIELDS(PasarPagina), field("paso", &PasarPagina::paso),
                operation("pasar", &PasarPagina::pasar));

MESARION_SCRIPT(JugadorActual, field("imagen", &JugadorActual::imagen), field("nombre", &JugadorActual::nombre),
                field("avatares", &JugadorActual::avatares));

}  // namespace mesarion::navigation
