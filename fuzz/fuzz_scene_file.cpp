// Arbitrary bytes as a scene file: parsed as JSON, loaded into a fresh scene of one
// engine, then started, every template instantiated and every button clicked, as the
// game would. A SceneError is the loader's answer to a bad file; anything else that
// escapes, a bad read, undefined behaviour, a leak or a sound channel left taken
// when the scene is gone is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/AudioOutput.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/GridLayout.h"
#include "engine/Scene.h"
#include "engine/SceneLoader.h"
#include "engine/ScriptRegistry.h"
#include "store/Settings.h"
#include "engine/Widgets.h"

namespace mesarion::fuzz {

using nlohmann::json;
namespace engine = mesarion::engine;

// Whatever the probes read goes here, so the reads are not optimised away.
volatile std::size_t gSink = 0;

enum class Modo { Quieto, Andando, Girando };

}  // namespace mesarion::fuzz

template <>
struct mesarion::engine::SceneEnum<mesarion::fuzz::Modo> {
  using Modo = mesarion::fuzz::Modo;
  static constexpr Modo values[] = {Modo::Quieto, Modo::Andando, Modo::Girando};
};

namespace mesarion::fuzz {

// A script with a field of every kind the loader binds, and operations for buttons.
// Its hooks read through every reference it was given, so one left dangling shows.
class Sonda : public engine::Script {
 public:
  void prepare() override { touch(); }
  void start() override { touch(); }
  void Pulsar() {
    ++pulsaciones;
    touch();
  }
  // What a shop or a level map does on a click: a template copied under the button.
  void Crear() {
    if (!plantilla.empty()) scene().instantiate(plantilla, sceneObject());
  }
  void Alternar() {
    if (objeto != nullptr) objeto->setShown(!objeto->shownSelf());
  }

  int entero = 0;
  std::int64_t largo = 0;
  std::uint8_t octeto = 0;
  float real = 0;
  double doble = 0;
  bool marca = false;
  std::string texto;
  std::string plantilla;
  Modo modo = Modo::Quieto;
  std::vector<int> lista;
  std::vector<float> reales;
  std::vector<std::string> textos;
  engine::SceneObject* objeto = nullptr;
  std::vector<engine::SceneObject*> objetos;
  engine::Text* etiqueta = nullptr;
  engine::Image* imagen = nullptr;
  engine::Button* boton = nullptr;
  engine::Slider* deslizador = nullptr;
  std::vector<engine::Text*> etiquetas;
  engine::Picture dibujo;
  std::vector<engine::Picture> dibujos;
  engine::SceneRef escena;
  int pulsaciones = 0;

 private:
  void touch() {
    std::size_t n =
        texto.size() + lista.size() + textos.size() + dibujo.name.size() + static_cast<std::size_t>(escena.index);
    if (objeto != nullptr) n += objeto->name().size();
    for (auto* o : objetos) n += o != nullptr ? o->name().size() : 0;
    if (etiqueta != nullptr) n += etiqueta->text().size();
    for (auto* t : etiquetas) n += t != nullptr ? t->text().size() : 0;
    if (imagen != nullptr) n += imagen->picture.name.size();
    if (boton != nullptr) n += boton->interactable ? 1 : 0;
    if (deslizador != nullptr) n += deslizador->value() > 0 ? 1 : 0;
    gSink = gSink + n;
  }
};

// No fields at all: a binding or a field naming it must fail cleanly.
class SondaVacia : public engine::Script {
 public:
  void Nada() { ++veces; }
  int veces = 0;
};

MESARION_SCRIPT(Sonda, field("entero", &Sonda::entero), field("largo", &Sonda::largo), field("octeto", &Sonda::octeto),
                field("real", &Sonda::real), field("doble", &Sonda::doble), field("marca", &Sonda::marca),
                field("texto", &Sonda::texto), field("plantilla", &Sonda::plantilla), field("modo", &Sonda::modo),
                field("lista", &Sonda::lista), field("reales", &Sonda::reales), field("textos", &Sonda::textos),
                field("objeto", &Sonda::objeto), field("objetos", &Sonda::objetos), field("etiqueta", &Sonda::etiqueta),
                field("imagen", &Sonda::imagen), field("boton", &Sonda::boton), field("deslizador", &Sonda::deslizador),
                field("etiquetas", &Sonda::etiquetas), field("dibujo", &Sonda::dibujo),
                field("dibujos", &Sonda::dibujos), field("escena", &Sonda::escena), operation("Pulsar", &Sonda::Pulsar),
                operation("Crear", &Sonda::Crear), operation("Alternar", &Sonda::Alternar));
MESARION_SCRIPT(SondaVacia, operation("Nada", &SondaVacia::Nada));

namespace {

// The pictures the seed scenes name; anything else is a missing picture.
const char* const kPictures[] = {
    "anillo",         "avatar-1",    "avatar-2",   "avatar-3",   "avatar-4",   "avatar-5",   "barra",
    "boton",          "casa",        "cerrar",     "circulo",    "copa-1",     "corazon",    "estrella",
    "estrella-vacia", "estrellas-0", "figura-1",   "figura-2",   "figura-3",   "figura-4",   "figura-5",
    "figura-6",       "figura-7",    "figura-8",   "figura-9",   "flecha",     "fondo",      "insignia-1",
    "insignia-2",     "insignia-3",  "insignia-4", "insignia-5", "insignia-6", "insignia-7", "insignia-8",
    "insignia-9",     "mesa",        "moneda",     "objetivo",   "panel",      "pausa",      "repetir"};

// Shared parts a scene may include: a good one, a broken one and one without objects.
const char* const kFigurasPart = R"({ "objects": [
  { "name": "1", "position": [1380, 360], "size": [110, 110], "image": { "picture": "figura-1", "enabled": false },
    "collider": { "size": [60, 60], "enabled": false }, "scripts": [ { "type": "Sonda", "fields": { "entero": 1, "marca": true } } ] },
  { "name": "2", "position": [1380, 360], "size": [110, 110], "image": { "picture": "figura-2" },
    "scripts": [ { "type": "Sonda", "fields": { "entero": 2, "objeto": "1", "imagen": "2" } } ] } ] })";
const char* const kRotaPart = R"({ "objects": [ { "name": )";
// The scene list: scenes to name, colours and a template every scene may use.
const char* const kSceneList = R"({ "scenes": [ "fuzz.json", "otra.json" ],
  "colors": { "azul": [40, 40, 110, 255], "tenue": [90, 90, 110] },
  "templates": { "Comun": { "name": "Comun", "size": [90, 90], "text": { "text": "", "color": "azul" },
    "scripts": [ { "type": "Sonda", "fields": { "objeto": "./Hijo", "escena": "otra" } } ],
    "children": [ { "name": "Hijo", "image": { "color": "tenue" } } ] } } })";
const char* const kVaciaPart = R"({ "comment": "no objects" })";

void writeFile(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// Counts the channels taken and given back; every one must be back once its scene is gone.
class CountingAudioOutput final : public engine::AudioOutput {
 public:
  int acquireChannel() override {
    ++open_;
    return 0;
  }
  void releaseChannel(int) override { --open_; }
  void play(int, std::shared_ptr<const engine::AudioClip>) override {}
  void stop(int) override {}
  bool isPlaying(int) const override { return false; }
  long open() const { return open_; }

 private:
  long open_ = 0;
};

// A temporary assets folder with pictures and parts, removed when the process ends.
struct AssetsFolder {
  AssetsFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mesarion-fuzz-scene-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
    for (const char* name : kPictures) {
      writeFile(path / "art" / (std::string(name) + ".svg"),
                "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'/>");
    }
    writeFile(path / "scenes" / "index.json", kSceneList);
    writeFile(path / "scenes" / "parts" / "figuras.json", kFigurasPart);
    writeFile(path / "scenes" / "parts" / "rota.json", kRotaPart);
    writeFile(path / "scenes" / "parts" / "vacia.json", kVaciaPart);
    std::filesystem::create_directories(path / "datos");
  }
  ~AssetsFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  AssetsFolder(const AssetsFolder&) = delete;
  AssetsFolder& operator=(const AssetsFolder&) = delete;

  std::filesystem::path path;
};

// One engine for the whole run; each input gets a scene of its own.
struct Harness {
  Harness()
      : engine(engine::Platform(assets.path, assets.path / "datos"),
               std::make_unique<engine::Settings>(assets.path / "datos" / engine::Settings::kFileName), audio),
        sceneFile((assets.path / "scenes" / "fuzz.json").string()) {
    engine.loadSceneList();
  }

  AssetsFolder assets;
  CountingAudioOutput audio;
  engine::Engine engine;
  std::string sceneFile;
};

Harness& harness() {
  static Harness h;
  return h;
}

template <class T>
std::vector<T*> collect(const engine::Scene& scene) {
  std::vector<T*> found;
  scene.forEachObject([&](engine::SceneObject& o) {
    if (auto* c = o.getComponent<T>()) found.push_back(c);
  });
  return found;
}

// What the game does with a loaded scene: start it, copy templates, click buttons,
// run a trigger pass; then end it.
void play(engine::Scene& scene, const json& document) {
  scene.startScripts();
  if (auto t = document.find("templates"); t != document.end() && t->is_object()) {
    engine::SceneObject& holder = scene.createObject("Instancias");
    const auto layouts = collect<engine::GridLayout>(scene);
    for (const auto& [name, description] : t->items()) {
      try {
        scene.instantiate(name, holder);
        if (!layouts.empty()) scene.instantiate(name, layouts.front()->sceneObject());
      } catch (const engine::SceneError&) {
        // A template that does not build is reported when it is used; not a finding.
      }
    }
  }
  scene.startPendingScripts();
  for (const engine::Button* button : collect<engine::Button>(scene)) {
    try {
      button->click();
    } catch (const engine::SceneError&) {
      // Crear with a template that does not build.
    }
  }
  scene.startPendingScripts();
  scene.runTriggerPass();
  scene.runTriggerPass();
  scene.endScripts();
}

}  // namespace

}  // namespace mesarion::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mesarion::fuzz;
  Harness& h = harness();
  const json document = json::parse(data, data + size, nullptr, false);
  if (document.is_discarded()) return 0;

  std::string name = "fuzz";
  if (document.is_object() && document.contains("name") && document["name"].is_string()) {
    name = document["name"].get<std::string>();
  }
  {
    // As the engine does: a scene that fails to load is dropped unstarted.
    engine::Scene scene(h.engine, name, h.sceneFile);
    bool loaded = false;
    try {
      engine::SceneLoader(scene, h.sceneFile).loadDocument(document);
      loaded = true;
    } catch (const engine::SceneError&) {
      // The loader's answer to a bad file.
    }
    if (loaded) play(scene, document);
  }
  if (h.audio.open() != 0) __builtin_trap();
  return 0;
}
