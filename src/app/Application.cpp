#include "app/Application.h"

#include <SDL.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "app/BuildTreePaths.h"
#include "app/KioskGuard.h"
#include "app/Messages.h"
#include "camera/CameraThread.h"
#include "common/UniqueFd.h"
#include "data/DatabaseError.h"
#include "data/GameDatabase.h"
#include "data/PlayerKeys.h"
#include "store/DataFolderLock.h"
#include "engine/Engine.h"
#include "common/Log.h"
#include "engine/Platform.h"
#include "engine/sdl/Renderer.h"
#include "engine/Scene.h"
#include "engine/SceneList.h"
#include "engine/sdl/SdlMixerAudioOutput.h"
#include "navigation/ProfileSwitch.h"
#include "osc/UdpSocket.h"
#include "speech/GameCulture.h"
#include "notices/CameraNotice.h"
#include "notices/DiagnosticsOverlay.h"
#include "school/table/SchoolSync.h"
#include "notices/StorageNotice.h"
#include "notices/TrackerNotice.h"
#include "sim/FigureBox.h"
#include "sim/VirtualTable.h"
#include "store/Settings.h"
#include "speech/EspeakSpeaker.h"
#include "speech/SayLine.h"
#include "targets/Fill.h"
#include "tracking/TuioManager.h"

namespace mesarion::app {

namespace fs = std::filesystem;
namespace log = engine::log;

namespace {

// An empty variable counts as not set, so HOME="" is treated like no HOME at all.
bool isSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// The error of binding a UDP socket to the address (a port the system picks); 0 when
// it can be bound.
int bindError(const std::string& address) {
  try {
    osc::UdpSocket::bind(address, 0);
    return 0;
  } catch (const std::system_error& e) {
    return e.code().value();
  } catch (const std::invalid_argument&) {
    return EINVAL;
  }
}

// A refusal that is one whole sentence, with no call to name apart from it.
Error refusal(std::string message) { return Error(std::move(message), {}); }

}  // namespace

Application::Application(Options options, std::string executable)
    : options_(std::move(options)), executable_(std::move(executable)) {
  // SDL would turn SIGINT and SIGTERM into a quit event only with a window, and take
  // them over even when the game was started with them ignored: QuitSignals does
  // both ways alike.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

// This body runs before the members' own destructors, so what uses SDL has to be released here,
// ahead of SDL_Quit. Left to themselves, members would go in reverse order of declaration, the
// window before the engine. The folder lock is not reset here, so it outlives the engine.
Application::~Application() {
  // The scene goes before the sound and the window it uses; the input thread stops
  // before the log it writes to.
  camera_.reset();
  engine_.reset();
  CorvelleLibrary::TuioManager::DestroyInstance();
  speaker_.reset();
  layers_.clear();
  window_.reset();
  offscreen_.reset();
  audio_.reset();
  SDL_Quit();
}

Result<void> Application::checkSurroundings() const {
  const bool offscreenOnly = options_.headless || !options_.screenshot.empty();
  // With no display SDL falls back to a window nobody can see, unless that was asked for.
  if (!offscreenOnly && SDL_WasInit(SDL_INIT_VIDEO) == 0) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      return refusal(std::string(tr("there is no display: use --headless")) + " (" + SDL_GetError() + ")");
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string used = driver != nullptr ? driver : "";
    if ((used == "offscreen" || used == "dummy") && !isSet("SDL_VIDEODRIVER")) {
      return refusal(tr("there is no display: use --headless"));
    }
  }
  if (!options_.screenshot.empty()) {
    fs::path folder = fs::path(options_.screenshot).parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
      return Error(std::string(tr("cannot write the screenshot")) + " " + options_.screenshot,
                   std::string(tr("the folder does not exist:")) + " " + folder.string());
    }
  }
  if (const int error = bindError(options_.tuioListen); error != 0) {
    return Error(
        std::string(tr("cannot receive the tracker on")) + " " + options_.tuioListen,
        std::strerror(error) +
            (error == EADDRNOTAVAIL ? std::string(" (") + tr("it is not an address of this machine") + ")" : ""));
  }
  return {};
}

namespace {

Error folderTaken(const fs::path& folder) {
  return refusal(std::string(tr("Mesarion is already open with this data folder")) + " (" + folder.string() + ")");
}

}  // namespace

Result<void> Application::lockDataFolder(const fs::path& data) {
  lock_ = std::make_unique<engine::DataFolderLock>(data);
  if (lock_->takenByAnother()) return folderTaken(data);
  return {};
}

Result<void> Application::checkStores() {
  engine::StorageStatus& status = engine_->storageStatus();
  if (const std::string problem = engine_->settings().checkWritable(); !problem.empty()) {
    status.cannotWrite(engine_->settings().file(), problem);
  }
  data::GameDatabase db;
  try {
    db.open(engine_->platform(), data::schema::kDatabaseFileName, profile_.root / data::schema::kDatabaseFileName);
  } catch (const data::DatabaseError& e) {
    // Held by another program past the wait: the game starts and the screen says so.
    if (e.isBusy()) {
      status.readFailed(db.file(), e.what());
      return {};
    }
    // The reason stays the database's own; what could not be done is said in the user's words.
    return Error(std::string(tr("cannot open the game's database")) + " " + db.file().string(), e.detail());
  }
  if (const std::string problem = db.checkWritable(); !problem.empty()) status.cannotWrite(db.file(), problem);
  return {};
}

bool Application::setUp() {
  const Result<void> started = startUp();
  if (!started) std::cerr << "mesarion: " << started.error().what() << "\n";
  return started.ok();
}

Result<void> Application::startUp() {
  const Result<fs::path> data = openDataFolder();
  if (!data) return data.error();
  const bool offscreenOnly = options_.headless || !options_.screenshot.empty();
  startLog(*data);
  const fs::path assets = findAssets();
  log::info("Assets: " + assets.string());
  for (const std::string& problem : options_.configurationProblems) log::warning(problem);

  const Result<fs::path> playerFolder = openProfileFolder(*data);
  if (!playerFolder) return playerFolder.error();
  Result<std::unique_ptr<engine::Settings>> settings = openSettings(*playerFolder);
  if (!settings) return settings.error();
  startEngine(assets, *playerFolder, std::move(settings).value(), offscreenOnly);
  if (Result<void> checked = checkStores(); !checked) return checked;
  applyClassroomSettings();

  listenToTheTable();
  if (Result<void> opened = openDrawing(assets, offscreenOnly); !opened) return opened;
  tuio::TuioClient* client = CorvelleLibrary::TuioManager::Instance().Client();
  addLayers(client);
  if (options_.camera) startCamera(client);
  startSchool(*data);
  if (Result<void> loaded = loadFirstScene(); !loaded) return loaded;
  // The whole start-up is in the log file even if the game is killed next.
  log::flush();
  return {};
}

Result<fs::path> Application::openDataFolder() {
  // Without HOME there is no profile folder: progress would go to a temporary folder nobody finds again.
  if (options_.dataDir.empty() && !isSet("XDG_DATA_HOME") && !isSet("HOME")) {
    return refusal(tr("HOME is not set, so there is no folder to keep the progress in; give one with --data-dir DIR"));
  }
  if (Result<void> fit = checkSurroundings(); !fit) return fit.error();
  const fs::path data = options_.dataDir.empty() ? engine::Platform::defaultDataFolder() : fs::path(options_.dataDir);
  // The folder first: an unusable one is one start-up error, not also a log file that cannot be written.
  std::error_code ec;
  fs::create_directories(data, ec);
  if (ec || !fs::is_directory(data, ec)) {
    return Error(std::string(tr("cannot use the data folder")) + " " + data.string(),
                 ec ? ec.message() : std::string(tr("it is not a folder")));
  }
  if (Result<void> locked = lockDataFolder(data); !locked) return locked.error();
  return data;
}

void Application::startLog(const fs::path& data) {
  quitSignals_ = std::make_unique<QuitSignals>();
  log::init(options_.dataDir.empty() ? log::defaultFolder() : data, options_.logLevel);
  if (!lock_->held()) log::warning("The data folder is not locked against a second game: " + lock_->problem());
}

Result<fs::path> Application::openProfileFolder(const fs::path& data) {
  // Each profile keeps its settings and database in its own folder; the main one in the data folder itself.
  profile_.root = data;
  if (!options_.profile.empty()) {
    // As its folder is named: "José" typed either way is one child.
    profile_.name = data::profileName(options_.profile);
  } else {
    // Without a name: the only profile there is, or the first until a child chooses on the
    // profile screen; opening the main profile's files here would make it one more profile.
    const std::vector<std::string> profiles = data::listProfiles(data);
    if (!profiles.empty()) profile_.name = profiles.front();
    chooseProfile_ = profiles.size() > 1;
  }
  const fs::path playerFolder = data::profileFolder(data, profile_.name);
  std::error_code ec;
  fs::create_directories(playerFolder, ec);
  if (ec) {
    return Error(
        std::string(tr("cannot make the folder of the profile")) + " " + profile_.name + ", " + playerFolder.string(),
        ec.message());
  }
  // A game on the profile's folder as its data folder writes the same files: the folder is locked in both roles.
  profileLock_ = navigation::ProfileSwitch::lockProfileFolder(data, profile_.name);
  if (profileLock_ && profileLock_->takenByAnother()) return folderTaken(playerFolder);
  return playerFolder;
}

Result<std::unique_ptr<engine::Settings>> Application::openSettings(const fs::path& playerFolder) const {
  std::unique_ptr<engine::Settings> settings;
  try {
    settings = std::make_unique<engine::Settings>(playerFolder / engine::Settings::kFileName);
    if (options_.level) settings->set(data::keys::nivelActividad, *options_.level);
  } catch (const std::exception& e) {
    return Error(
        std::string(settings ? tr("cannot store the level in the settings") : tr("cannot open the settings in")) + " " +
            (settings ? settings->file().string() : playerFolder.string()),
        e.what());
  }
  return settings;
}

void Application::startEngine(const fs::path& assets, const fs::path& playerFolder,
                              std::unique_ptr<engine::Settings> settings, bool offscreenOnly) {
  audio_ = engine::SdlMixerAudioOutput::openAudio(options_.mute || offscreenOnly);
  speaker_ = std::make_unique<speech::EspeakSpeaker>();
  engine_ = std::make_unique<engine::Engine>(engine::Platform(assets, playerFolder), std::move(settings), *audio_);
  engine_->services().provide<speech::Speaker>(speaker_.get());
  engine_->services().provide<data::Profile>(&profile_);
  profileSwitch_ = std::make_unique<navigation::ProfileSwitch>(*engine_, profile_);
  profileSwitch_->keepLock(std::move(profileLock_));
  engine_->services().provide<navigation::ProfileSwitch>(profileSwitch_.get());
}

void Application::listenToTheTable() const {
  // The table's port, set before the first scene's figures connect.
  auto& tuio = CorvelleLibrary::TuioManager::Instance();
  tuio.TuioPort(options_.tuioPort);
  tuio.ListenAddress(options_.tuioListen);
  tuio.Orientation(options_.orientation);
  if (!options_.orientation.identity()) log::info("Table orientation: " + options_.orientation.describe());
}

Result<void> Application::openDrawing(const fs::path& assets, bool offscreenOnly) {
  try {
    if (!offscreenOnly) {
      engine::Renderer::Options ro;
      ro.target = engine::Renderer::Target::Window;
      ro.fullscreen = options_.fullscreen || options_.kiosk;
      // In a kiosk the window's close is only an event, which the kiosk ignores.
      if (options_.kiosk) SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
      window_ = std::make_unique<engine::Renderer>(assets, ro);
      window_->setIcon(assets / "icon" / "mesarion.png");
    }
    if (!options_.screenshot.empty()) {
      offscreen_ = std::make_unique<engine::Renderer>(assets, engine::Renderer::Options{});
    }
  } catch (const engine::SdlError& e) {
    return refusal(std::string(tr("cannot open the window:")) + " " + e.what() + "\n" +
                   tr("(Without a display, use --headless or --screenshot.)"));
  }
  return {};
}

Result<void> Application::loadFirstScene() {
  try {
    engine_->loadSceneList();
    // The scenes are known only now: an index past them is a bad option all the same.
    const std::size_t scenes = engine_->sceneCount();
    if (static_cast<std::size_t>(options_.scene) >= scenes) {
      startFailure_ = kBadOption;
      return Error("--scene", std::string(tr("expected a whole number")) + " " + tr("from") + " 0 " + tr("to") + " " +
                                  std::to_string(scenes == 0 ? 0 : scenes - 1) + ", " + tr("not") + " '" +
                                  std::to_string(options_.scene) + "'\n" +
                                  tr("Try 'mesarion --help' for more information."));
    }
    // The pictures of every scene, at the sizes they are drawn, are then made ahead in
    // the time frames leave over, so that a scene's first visit finds them made.
    engine_->checkSceneFiles([this](const engine::Scene& scene) {
      if (window_) window_->queuePictures(scene);
    });
    if (options_.kiosk && window_) addKioskGuard();
    engine_->loadSceneNow(firstScene());
  } catch (const engine::SceneError& e) {
    return e;
  }
  return {};
}

// Index 0 counts as no wish: with several profiles, 0 leads to the profile screen while 3 opens
// scene 3. If the list has no scene of that name, the result falls back to 0.
int Application::firstScene() const {
  constexpr std::string_view kProfileScene = "perfiles";
  if (!chooseProfile_ || options_.scene != 0) return options_.scene;
  return engine_->sceneList().indexOf(kProfileScene).value_or(options_.scene);
}

void Application::applyClassroomSettings() {
  targets::setPace(options_.dwellSpeed);
  speech::setGameCulture(options_.voice);
}

void Application::addKioskGuard() {
  // Without a reset screen in the list the guard is given -1.
  const int resetScene = engine_->sceneList().indexOf(kResetScene).value_or(-1);
  engine::Renderer* window = window_.get();
  auto guard = std::make_unique<KioskGuard>(
      resetScene, [this](int index) { engine_->loadScene(index); },
      [window](bool shown) {
        if (window != nullptr) window->showPointer(shown);
      });
  // The pointer is kept before the guard moves into layers_, which then owns it. The scene gate
  // below holds the same pointer, so the guard must stay in layers_ as long as the engine may ask;
  // the destructor resets the engine before it clears the layers.
  kiosk_ = guard.get();
  engine_->setSceneGate([guard = kiosk_](int index) { return guard->allowScene(index); });
  // First, so that it sees every key before the virtual table and the scene.
  layers_.insert(layers_.begin(), std::move(guard));
  log::info("Kiosk: Esc and closing the window do nothing; hold Ctrl+Alt+Q for 3 seconds to leave.");
}

// Just gathers the candidate places; Platform::findAssets picks among them. A place that is not
// known stays empty.
fs::path Application::findAssets() const {
  engine::Platform::AssetPlaces places;
  places.chosen = options_.assetsDir;
  if (const char* env = std::getenv("MESARION_ASSETS"); env != nullptr) places.environment = env;
  places.program = engine::Platform::runningProgram();
  std::error_code ec;
  // Used when the system cannot name the running program. "./bin/mesarion" can be made absolute
  // from the current folder; a bare "mesarion" was found through PATH, and resolving it against
  // the current folder would give a wrong place.
  if (places.program.empty() && executable_.find('/') != std::string::npos) {
    places.program = fs::absolute(executable_, ec);
  }
  places.besideProgram = MESARION_ASSETS_BESIDE_PROGRAM;
  places.buildTree = buildTreeAssets();
  return engine::Platform::findAssets(places);
}

void Application::addLayers(tuio::TuioClient* client) {
  const bool virtualFigures = !options_.virtualFigures.empty();
  engine::StorageStatus& storage = engine_->storageStatus();
  // The profile's folder gone, or a profile another table plays, is said where the storage's problems are.
  navigation::ProfileSwitch* profiles = profileSwitch_.get();
  layers_.push_back(std::make_unique<notices::StorageNotice>(
      [&storage, profiles] {
        std::string notice = profiles != nullptr ? profiles->notice() : std::string();
        return notice.empty() ? storage.notice() : notice;
      },
      banners_));
  if (options_.headless && !virtualFigures) return;
  auto localPort = [client] { return client != nullptr ? client->getLocalPort() : 0; };
  auto tablePackets = [client] { return client != nullptr ? client->getStatistics().tablePackets : 0; };
  auto table = std::make_unique<sim::VirtualTable>(localPort, tablePackets, options_.virtualTable || virtualFigures);
  for (const VirtualFigure& f : options_.virtualFigures) table->place(f.figure, f.x, f.y);
  table->setPictureSource([this](engine::Vec2 p) -> std::optional<int> {
    const engine::Scene* scene = engine_ ? engine_->scene() : nullptr;
    return scene != nullptr ? sim::figurePictureAt(*scene, p) : std::nullopt;
  });
  layers_.push_back(std::move(table));
  if (options_.headless) return;
  auto status = [client] { return client != nullptr ? client->getStatistics() : tuio::TuioClient::Statistics{}; };
  auto errorNumber = [client] { return client != nullptr ? client->getPortErrorNumber() : 0; };
  layers_.push_back(std::make_unique<notices::TrackerNotice>(status, errorNumber, banners_));
  layers_.push_back(std::make_unique<notices::DiagnosticsOverlay>());
}

void Application::startCamera(tuio::TuioClient* client) {
  camera::CaptureSource source;
  source.path = *options_.camera;
  // A file or a folder stands in for a camera (for trying a set-up without one).
  if (source.path.rfind("/dev/", 0) != 0) source.kind = camera::Capture::kindOfInput(source.path);
  auto localPort = [client] { return client != nullptr ? client->getLocalPort() : 0; };
  const std::string device = source.path;
  camera_ = std::make_unique<camera::CameraThread>(
      source, localPort, [device](const std::string& said, const std::string& detail) {
        if (detail.empty()) {
          log::info("Cámara " + device + " en marcha");
        } else {
          // What happened in Spanish first; GStreamer's own (English) words after, as the reason.
          log::warning("Cámara " + device + ": " + said + "; se sigue con la mesa virtual. Motivo: " + detail);
        }
      });
  auto status = [this] { return camera_->status(); };
  for (auto& layer : layers_) {
    if (auto* overlay = dynamic_cast<notices::DiagnosticsOverlay*>(layer.get())) overlay->showCamera(status);
  }
  if (!options_.headless) layers_.push_back(std::make_unique<notices::CameraNotice>(device, status, banners_));
}

void Application::startSchool(const fs::path& data) {
  if (options_.school.empty() && options_.schoolKey.empty()) return;
  if (options_.school.empty() || options_.schoolKey.empty()) {
    log::warning(options_.school.empty() ? "Escuela: hay clave pero no dirección (escuela); no se sincroniza"
                                         : "Escuela: falta la clave de esta mesa (escuela-clave); no se sincroniza");
    return;
  }
  // A one-frame picture sends nothing anywhere.
  if (!options_.screenshot.empty()) return;
  log::info("Escuela: " + options_.school);
  school_ = std::make_unique<school::SchoolSyncThread>(school::SchoolConfig{options_.school, options_.schoolKey}, data);
  auto line = [this] { return school::describeStatus(school_->status(), std::chrono::system_clock::now()); };
  for (auto& layer : layers_) {
    if (auto* overlay = dynamic_cast<notices::DiagnosticsOverlay*>(layer.get())) overlay->showSchool(line);
  }
}

int Application::run() {
  if (options_.say) {
    log::init(options_.dataDir.empty() ? log::defaultFolder() : fs::path(options_.dataDir), options_.logLevel);
    // Only a file to write: no sound device and no speech worker.
    if (!options_.wav.empty()) return speech::writeLine(*options_.say, options_.wav);
    audio_ = engine::SdlMixerAudioOutput::openAudio(options_.mute || options_.headless);
    return speech::sayLine(*options_.say, options_.wav, *audio_);
  }
  if (!setUp()) return startFailure_;
  loop();
  engine_->quit();
  return screenshotFailed_ ? 1 : 0;
}

bool Application::pollEvents() {
  if (!window_) return true;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    // Shown again, resized or uncovered: the window's pixels must be drawn afresh.
    if (event.type == SDL_WINDOWEVENT || event.type == SDL_RENDER_TARGETS_RESET ||
        event.type == SDL_RENDER_DEVICE_RESET) {
      window_->invalidate();
    }
    bool used = false;
    for (auto& layer : layers_) {
      if (!used) used = layer->handleEvent(event, *window_);
    }
    if (used) continue;
    switch (event.type) {
      case SDL_QUIT: return false;
      case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_ESCAPE) return false;
        if (event.key.keysym.sym == SDLK_F11) window_->toggleFullscreen();
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) {
          window_->followWindowSize();
        }
        break;
      case SDL_DISPLAYEVENT: window_->followWindowSize(); break;
      case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT) {
          engine_->click(window_->windowToCanvas(event.button.x, event.button.y));
        }
        break;
      default: break;
    }
  }
  return true;
}

// Draws the scene and then the layers, in the same order as the window. Needs offscreen_ and a
// loaded scene.
void Application::takeScreenshot() {
  offscreen_->drawScene(*engine_->scene());
  for (auto& layer : layers_) layer->draw(*offscreen_);
  try {
    offscreen_->savePng(options_.screenshot);
    log::info("Screenshot written to " + options_.screenshot);
  } catch (const engine::SdlError& e) {
    std::cerr << "mesarion: " << tr("cannot write the screenshot") << " " << options_.screenshot << ": " << e.what()
              << "\n";
    screenshotFailed_ = true;
  }
  // Set after a failure too, otherwise the loop would try again on each later frame.
  screenshotTaken_ = true;
}

void Application::prepareNewScene() {
  const engine::Scene* scene = engine_->scene();
  if (scene == nullptr || scene == preparedScene_) return;
  preparedScene_ = scene;
  if (window_) window_->prepare(*scene);
  if (offscreen_) offscreen_->prepare(*scene);
}

void Application::prepareAhead(std::chrono::steady_clock::time_point nextFrame) {
  if (!window_ || preparedAhead_) return;
  // Only time the frame leaves over, with a margin for a late wake-up.
  constexpr auto kMargin = std::chrono::milliseconds(4);
  constexpr auto kMostPerFrame = std::chrono::milliseconds(8);
  const auto left = nextFrame - std::chrono::steady_clock::now() - kMargin;
  if (left <= std::chrono::milliseconds(2)) return;
  const auto budget = std::chrono::duration_cast<std::chrono::microseconds>(
      std::min<std::chrono::steady_clock::duration>(left, kMostPerFrame));
  if (window_->prepareQueued(budget)) return;
  preparedAhead_ = true;
  const engine::Renderer::CacheUse use = window_->cacheUse();
  constexpr double kMiB = 1024.0 * 1024.0;
  log::debug("Every scene's pictures made: " + std::to_string(use.pictures) + " pictures, " +
             std::to_string(static_cast<int>(static_cast<double>(use.pictureBytes) / kMiB)) + " MiB; " +
             std::to_string(use.texts) + " texts, " +
             std::to_string(static_cast<int>(static_cast<double>(use.textBytes) / kMiB)) + " MiB");
}

void Application::loop() {
  using Clock = std::chrono::steady_clock;
  const float dt = 1.0F / static_cast<float>(options_.fps);
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(dt));
  auto next = Clock::now();
  double gameTime = 0.0;
  while (true) {
    if (!pollEvents() || (kiosk_ != nullptr && kiosk_->quitRequested())) break;
    if (quitSignals_ && quitSignals_->received() != 0) {
      log::info("Signal " + std::to_string(quitSignals_->received()) + " received: quitting");
      break;
    }
    engine_->tick(dt);
    profileSwitch_->watch(dt);
    prepareNewScene();
    for (auto& layer : layers_) layer->update(dt);
    gameTime += dt;
    if (offscreen_ && !screenshotTaken_ && gameTime + 1e-6 >= options_.screenshotAt) {
      takeScreenshot();
      if (!options_.seconds) break;
    }
    if (window_) {
      window_->drawScene(*engine_->scene());
      for (auto& layer : layers_) layer->draw(*window_);
      window_->present();
      // The moment a player sees the game: what start-up is measured to.
      if (!firstFrameShown_) {
        firstFrameShown_ = true;
        log::info("First frame shown");
      }
    }
    if (options_.seconds && gameTime + 1e-6 >= *options_.seconds) break;
    next += period;
    prepareAhead(next);
    const auto now = Clock::now();
    if (next > now) {
      std::this_thread::sleep_until(next);
    } else if (now - next > period * 5) {
      next = now;  // after a stall, do not rush to catch up
    }
  }
}

}  // namespace mesarion::app
