#include "engine/Engine.h"

#include <nlohmann/json.hpp>

#include "engine/SceneObject.h"
#include "common/Log.h"
#include "engine/Scene.h"
#include "engine/SceneList.h"
#include "engine/SceneLoader.h"
#include "engine/Script.h"
#include "engine/Widgets.h"

namespace mesarion::engine {

using nlohmann::json;

Engine::Engine(Platform platform, std::unique_ptr<Settings> settings, AudioOutput& audio)
    : platform_(std::move(platform)),
      settings_(std::move(settings)),
      audio_(audio),
      sceneList_(std::make_unique<SceneList>()) {
  settings_->reportTo(&storage_);
}

Engine::~Engine() {
  // The scripts end here, before any member is destroyed, so they can still use the settings and
  // services.
  if (scene_) scene_->endScripts();
}

void Engine::useDataFolder(const std::filesystem::path& folder, std::unique_ptr<Settings> settings) {
  platform_ = Platform(platform_.assetsFolder(), folder);
  settings_ = std::move(settings);
  // As the first settings: a failed write is a notice on screen, never an exception.
  settings_->reportTo(&storage_);
}

void Engine::loadSceneList() {
  *sceneList_ = SceneList::read((platform_.assetsFolder() / "scenes" / "index.json").string());
}

void Engine::loadScene(std::string_view name) {
  const auto index = sceneList_->indexOf(name);
  // Like a load that fails at the end of the frame: said in the log, the scene goes on.
  if (!index) {
    log::error("Cannot load the scene: there is no scene named '" + std::string(name) + "' in the scene list");
    return;
  }
  loadScene(*index);
}

std::size_t Engine::sceneCount() const { return sceneList_->files.size(); }

std::unique_ptr<Scene> Engine::buildScene(int index) {
  const auto& files = sceneList_->files;
  if (index < 0 || static_cast<std::size_t>(index) >= files.size()) {
    throw SceneError("Loading the scene with index " + std::to_string(index),
                     "there is none (the list has " + std::to_string(files.size()) + ")");
  }
  const std::string file = (platform_.assetsFolder() / "scenes" / files[index]).string();
  const json document = SceneLoader::readJsonFile(file);
  std::string name = files[index];
  if (document.is_object() && document.contains("name") && document["name"].is_string()) {
    name = document["name"].get<std::string>();
  }
  auto scene = std::make_unique<Scene>(*this, name, file);
  SceneLoader(*scene, file).loadDocument(document);
  return scene;
}

void Engine::checkSceneFiles(const std::function<void(const Scene&)>& each) {
  for (std::size_t i = 0; i < sceneList_->files.size(); ++i) {
    const auto scene = buildScene(static_cast<int>(i));
    if (each) each(*scene);
  }
}

// Only the last request of a frame counts, as each overwrites the one before. An index that failed
// from this scene is dropped, so a script asking every frame does not read the broken file again
// each time.
void Engine::loadScene(int index) {
  if (sceneLoadFailed(index)) {
    log::debug("The scene " + std::to_string(index) + " failed to load before; staying in this scene");
    return;
  }
  pendingScene_ = index;
}

void Engine::loadSceneNow(int index) {
  // Build first: a broken file leaves the running scene as it was.
  auto next = buildScene(index);
  // Failures count per running scene, so the new one may try that index again.
  failedScene_.reset();
  finishScene();
  scene_ = std::move(next);
  // Scene and index are both in place before the scripts start, so a starting script that asks the
  // engine sees the new scene.
  sceneIndex_ = index;
  log::info("Escena " + std::to_string(index) + ": " + scene_->name());
  scene_->startScripts();
}

void Engine::finishScene() {
  if (!scene_) return;
  scene_->endScripts();
  // The selected object belongs to the scene about to be destroyed; the pointer would dangle.
  selected_ = nullptr;
  scene_.reset();
}

void Engine::tick(float dt) {
  deltaTime_ = dt;
  ++frames_;
  if (!scene_) return;
  Scene& scene = *scene_;
  scene.advanceTime(dt);
  scene.startPendingScripts();
  scene.collectScripts(frameScripts_);
  for (Script* s : frameScripts_) {
    if (!s->enabled() || !s->sceneObject().shownOnScreen()) continue;
    try {
      s->update(dt);
    } catch (const std::exception& e) {
      log::error("Error in update of a script on '" + s->sceneObject().name() + "': " + e.what());
    }
  }
  scene.runTriggerPass();
  scene.runDueRoutines();
  if (pendingScene_) {
    const int index = *pendingScene_;
    pendingScene_.reset();
    if (sceneGate_ && !sceneGate_(index)) return;
    try {
      loadSceneNow(index);
    } catch (const SceneError& e) {
      failedScene_ = index;
      log::error(std::string("Cannot load the scene: ") + e.what() + "; the game stays in this scene");
    }
  }
}

void Engine::quit() {
  if (!scene_) return;
  for (Script* s : scene_->scripts()) {
    try {
      s->onQuit();
    } catch (const std::exception& e) {
      log::error("Error in onQuit on '" + s->sceneObject().name() + "': " + e.what());
    }
  }
}

namespace {

// Whatever is drawn catches a click, as on a real screen: a picture, a text or a button.
bool catchesClicks(const SceneObject& o) {
  const auto* image = o.getComponent<Image>();
  const auto* text = o.getComponent<Text>();
  const auto* button = o.getComponent<Button>();
  return (image != nullptr && image->enabled() && (!image->picture.empty() || image->solid)) ||
         (text != nullptr && text->enabled() && !text->text().empty()) || (button != nullptr && button->enabled());
}

}  // namespace

bool Engine::click(Vec2 p) {
  if (!scene_) return false;
  // Later objects draw over earlier ones, so the last hit is the topmost; a panel
  // over a button keeps the click from reaching it.
  SceneObject* top = nullptr;
  scene_->forEachObject([&](SceneObject& o) {
    if (o.shownOnScreen() && catchesClicks(o) && o.worldRect().contains(p)) top = &o;
  });
  Button* hit = nullptr;
  for (SceneObject* o = top; o != nullptr && hit == nullptr; o = o->parent()) {
    auto* b = o->getComponent<Button>();
    if (b != nullptr && b->enabled() && b->interactable) hit = b;
  }
  if (hit == nullptr) return false;
  if (clickGate_ && !clickGate_(hit->sceneObject())) return false;
  selected_ = &hit->sceneObject();
  try {
    hit->click();
  } catch (const std::exception& e) {
    log::error("Error in a click on '" + hit->sceneObject().name() + "': " + e.what());
  }
  return true;
}

}  // namespace mesarion::engine
