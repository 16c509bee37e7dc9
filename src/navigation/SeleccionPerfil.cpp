/*
 * Builds the profile screen and carries out a choice made on it. At start the template and
 * container are checked, the profile names are read from the current root, and each name up to the
 * limit becomes a button with its picture, text and profile name filled in. A filled button later
 * hands that stored name to ProfileSwitch and opens its scene. Both halves depend on the
 * ProfileSwitch service: without it the list stays empty and a button only logs an error.
 */
#include "navigation/SeleccionPerfil.h"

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

// Positions among the template root's direct children, counted from 0; reordering the template's
// children means changing these too.
constexpr std::size_t kChildAvatar = 1;
constexpr std::size_t kChildNombre = 2;

}  // namespace

void SeleccionPerfil::start() {
  // Checked before the service and the list, so a misnamed template is reported even when there
  // are no profiles to show.
  TemplateShape::requireTemplate(*this, perfilHijo);
  TemplateShape::requireParent(*this, perfilHijo, padrePerfiles);
  const auto* chooser = engine().services().get<ProfileSwitch>();
  if (chooser == nullptr) {
    engine::log::error("No hay perfiles que elegir: el juego no los ofrece");
    return;
  }
  const std::vector<std::string> nombres = data::listProfiles(chooser->current().root);
  if (nombres.size() > kMaxShown) {
    engine::log::warning("Hay " + std::to_string(nombres.size()) + " perfiles; la pantalla muestra los " +
                         std::to_string(kMaxShown) + " primeros (los demás juegan con --profile)");
  }
  for (std::size_t i = 0; i < nombres.size() && i < kMaxShown; ++i) InstancePerfil(nombres[i]);
}

// Falls back to avatarInicial whenever no usable number is found, so a damaged profile still gets
// its button. Needs the ProfileSwitch service, which start has checked before it makes buttons.
engine::Picture SeleccionPerfil::avatarOf(const std::string& nombre) const {
  const auto* chooser = engine().services().get<ProfileSwitch>();
  const auto file = data::profileFolder(chooser->current().root, nombre) / engine::Settings::kFileName;
  std::error_code ec;
  // With the error_code form a failed query gives false instead of throwing, so it ends in the
  // default picture like an absent file.
  if (!std::filesystem::exists(file, ec)) return avatarInicial;
  try {
    engine::Settings settings(file);
    if (!settings.has(data::keys::idAvatar)) return avatarInicial;
    const std::int32_t id = settings.get(data::keys::idAvatar);
    // The number is a zero-based index: with 4 pictures, 0 to 3 are accepted, while 4 or -1 is
    // logged and gets the default.
    if (id >= 0 && static_cast<std::size_t>(id) < avatares.size()) return avatares[static_cast<std::size_t>(id)];
    engine::log::error("El perfil " + nombre + " tiene el avatar " + std::to_string(id) + ", que no existe");
  } catch (const std::exception& e) {
    engine::log::error("No se puede leer el avatar del perfil " + nombre + ": " + e.what());
  }
  return avatarInicial;
}

void SeleccionPerfil::InstancePerfil(const std::string& nombre) {
  engine::SceneObject& boton = scene().instantiate(perfilHijo, *padrePerfiles);
  // The three parts are looked up before anything is written. A missing one throws out of start's
  // loop, so no further buttons are made.
  const TemplateShape shape(*this, perfilHijo, boton);
  auto& avatar = shape.on<engine::Image>(shape.child(kChildAvatar), "image widget (the avatar)");
  auto& texto = shape.on<engine::Text>(shape.child(kChildNombre), "text widget (the name)");
  auto& selector = shape.on<BotonPerfil>(boton, "BotonPerfil target");
  avatar.picture = avatarOf(nombre);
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
    // The switch has to succeed before the scene is loaded; when it throws, the player stays on
    // this screen.
    chooser->use(perfil);
  } catch (const std::exception& e) {
    engine::log::error("No se puede jugar con el perfil " + perfil + ": " + e.what());
    return;
  }
  engine().loadScene(id_scene.index);
}

MESARION_SCRIPT(SeleccionPerfil, field("perfilHijo", &SeleccionPerfil::perfilHijo),
                field("padrePerfiles", &SeleccionPerfil::padrePerfiles),
                field("avatares", &SeleccionPerfil::avatares), field("avatarInicial", &SeleccionPerfil::avatarInicial));

MESARION_SCRIPT(BotonPerfil, MESARION_DWELL_FIELDS(BotonPerfil), field("id_scene", &BotonPerfil::id_scene),
                operation("sceneChange", &BotonPerfil::sceneChange));

}  // namespace mesarion::navigation
