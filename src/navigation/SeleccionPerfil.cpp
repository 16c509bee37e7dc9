#include "navigation/SeleccionPerfil.h"

#include <algorithm>
#include <memory>

#include "data/PlayerKeys.h"
#include "data/Profiles.h"
#include "engine/Engine.h"
#include "common/Log.h"
#include "engine/Scene.h"
#include "store/Settings.h"
#include "navigation/ProfileSwitch.h"
#include "navigation/TemplateShape.h"

namespace mesarion::navigation {

namespace {

constexpr std::size_t kChildAvatar = 1;
constexpr std::size_t kChildNombre = 2;
constexpr std::size_t kChildSigno = 5;

}  // namespace

ChildPicture childPicture(std::int32_t number, std::optional<std::int32_t> idAvatar,
                          const std::vector<engine::Picture>& avatares, const std::vector<engine::Picture>& signos) {
  ChildPicture picture;
  const auto n = static_cast<std::size_t>(std::max(0, number));
  if (!avatares.empty()) {
    const bool applied = idAvatar && *idAvatar >= 0 && static_cast<std::size_t>(*idAvatar) < avatares.size();
    picture.avatar = avatares[applied ? static_cast<std::size_t>(*idAvatar) : n % avatares.size()];
  }
  if (!signos.empty()) picture.sign = signos[(avatares.empty() ? n : n / avatares.size()) % signos.size()];
  return picture;
}

namespace {

// What one profile's settings hold of its picture. Reading them makes them, so a
// child seen here for the first time can keep the number given now.
struct StoredPicture {
  std::unique_ptr<engine::Settings> settings;
  std::optional<std::int32_t> number;
  std::optional<std::int32_t> avatar;
};

StoredPicture readPicture(const std::filesystem::path& root, const std::string& name) {
  StoredPicture stored;
  try {
    stored.settings = std::make_unique<engine::Settings>(data::profileFolder(root, name) / engine::Settings::kFileName);
    if (stored.settings->has(data::kPictureKey)) stored.number = stored.settings->get(data::kPictureKey);
    if (stored.settings->has(data::keys::idAvatar)) stored.avatar = stored.settings->get(data::keys::idAvatar);
  } catch (const std::exception& e) {
    engine::log::error("No se puede leer la imagen del perfil " + name + ": " + e.what());
  }
  return stored;
}

}  // namespace

std::vector<ChildPicture> classPictures(const std::filesystem::path& root, const std::vector<std::string>& names,
                                        const std::vector<engine::Picture>& avatares,
                                        const std::vector<engine::Picture>& signos) {
  std::vector<StoredPicture> stored;
  std::vector<std::optional<std::int32_t>> numbers;
  for (const std::string& name : names) {
    stored.push_back(readPicture(root, name));
    numbers.push_back(stored.back().number);
  }
  const std::vector<std::int32_t> given = data::pictureNumbers(numbers);
  std::vector<ChildPicture> pictures;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (stored[i].number != given[i] && stored[i].settings) {
      try {
        stored[i].settings->set(data::kPictureKey, given[i]);
      } catch (const std::exception& e) {
        // Shown all the same; the number is given again next time.
        engine::log::error("No se puede guardar la imagen del perfil " + names[i] + ": " + e.what());
      }
    }
    const std::optional<std::int32_t>& avatar = stored[i].avatar;
    if (avatar && (*avatar < 0 || static_cast<std::size_t>(*avatar) >= avatares.size())) {
      engine::log::error("El perfil " + names[i] + " tiene el avatar " + std::to_string(*avatar) + ", que no existe");
    }
    pictures.push_back(childPicture(given[i], avatar, avatares, signos));
  }
  return pictures;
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
  const std::vector<ChildPicture> pictures = classPictures(chooser->current().root, nombres, avatares, signos);
  for (std::size_t i = 0; i < nombres.size(); ++i) {
    if (i % perPage == 0) paginas_.push_back(&scene().instantiate(paginaHijo, *padrePerfiles));
    InstancePerfil(*paginas_.back(), nombres[i], pictures[i]);
  }
  mostrarPagina(0);
}

void SeleccionPerfil::mostrarPagina(int pagina) {
  pagina_ = std::clamp(pagina, 0, std::max(0, paginas() - 1));
  for (std::size_t i = 0; i < paginas_.size(); ++i) paginas_[i]->setShown(static_cast<int>(i) == pagina_);
  mostrarTurners();
}

void SeleccionPerfil::pasarPagina(int paso) {
  // Summed wide: a step from the scene may be any number.
  const long long to = static_cast<long long>(pagina_) + paso;
  mostrarPagina(static_cast<int>(std::clamp<long long>(to, 0, std::max(0, paginas() - 1))));
}

void SeleccionPerfil::mostrarTurners() {
  if (anterior != nullptr) anterior->setShown(pagina_ > 0);
  if (siguiente != nullptr) siguiente->setShown(pagina_ + 1 < paginas());
  if (textoPaginas == nullptr) return;
  std::string signs;
  for (int i = 0; paginas() > 1 && i < paginas(); ++i) {
    if (i > 0) signs += " ";
    signs += i == pagina_ ? kThisPage : kOtherPage;
  }
  textoPaginas->setText(signs);
}

void SeleccionPerfil::InstancePerfil(engine::SceneObject& pagina, const std::string& nombre,
                                     const ChildPicture& imagen) {
  engine::SceneObject& boton = scene().instantiate(perfilHijo, pagina);
  const TemplateShape shape(*this, perfilHijo, boton);
  auto& avatar = shape.on<engine::Image>(shape.child(kChildAvatar), "image widget (the avatar)");
  auto& texto = shape.on<engine::Text>(shape.child(kChildNombre), "text widget (the name)");
  auto& signo = shape.on<engine::Image>(shape.child(kChildSigno), "image widget (the sign)");
  auto& selector = shape.on<BotonPerfil>(boton, "BotonPerfil target");
  avatar.picture = imagen.avatar;
  signo.picture = imagen.sign;
  texto.setText(nombre);
  selector.perfil = nombre;
  boton.scale = {1, 1, 1};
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
  const std::vector<std::string> nombres =
      chooser == nullptr ? std::vector<std::string>{} : data::listProfiles(chooser->current().root);
  if (nombres.size() < 2) {
    sceneObject().setShown(false);
    return;
  }
  const std::string& who = chooser->current().name;
  auto& settings = engine().settings();
  ChildPicture picture;
  if (settings.has(data::kPictureKey)) {
    const std::optional<std::int32_t> id =
        settings.has(data::keys::idAvatar) ? std::optional(settings.get(data::keys::idAvatar)) : std::nullopt;
    picture = childPicture(settings.get(data::kPictureKey), id, avatares, signos);
  } else {
    // A child who came by name, never seen on the profile screen: given a number among the class now.
    const auto at = std::find(nombres.begin(), nombres.end(), who);
    const auto pictures = classPictures(chooser->current().root, nombres, avatares, signos);
    if (at != nombres.end()) picture = pictures[static_cast<std::size_t>(at - nombres.begin())];
  }
  if (imagen != nullptr && !picture.avatar.empty()) imagen->picture = picture.avatar;
  if (signo != nullptr) signo->picture = picture.sign;
  if (nombre != nullptr) nombre->setText(who);
}

MESARION_SCRIPT(SeleccionPerfil, field("paginaHijo", &SeleccionPerfil::paginaHijo),
                field("perfilHijo", &SeleccionPerfil::perfilHijo),
                field("padrePerfiles", &SeleccionPerfil::padrePerfiles),
                field("porPagina", &SeleccionPerfil::porPagina), field("anterior", &SeleccionPerfil::anterior),
                field("siguiente", &SeleccionPerfil::siguiente), field("textoPaginas", &SeleccionPerfil::textoPaginas),
                field("avatares", &SeleccionPerfil::avatares), field("signos", &SeleccionPerfil::signos));

MESARION_SCRIPT(BotonPerfil, MESARION_DWELL_FIELDS(BotonPerfil), field("id_scene", &BotonPerfil::id_scene),
                operation("sceneChange", &BotonPerfil::sceneChange));

MESARION_SCRIPT(PasarPagina, MESARION_DWELL_FIELDS(PasarPagina), field("paso", &PasarPagina::paso),
                operation("pasar", &PasarPagina::pasar));

MESARION_SCRIPT(JugadorActual, field("imagen", &JugadorActual::imagen), field("signo", &JugadorActual::signo),
                field("nombre", &JugadorActual::nombre), field("avatares", &JugadorActual::avatares),
                field("signos", &JugadorActual::signos));

}  // namespace mesarion::navigation
