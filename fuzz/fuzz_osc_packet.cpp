// Arbitrary datagrams into the OSC decoder and on, as the game takes them, to a drawn
// frame: the TUIO client applies the packet, the manager copies the markers, two
// figures' fiducial controllers (one following marker 1, one the oldest touch point)
// move and turn their scene objects, and the scene is drawn off-screen. Any read past
// the buffer, undefined behaviour or escaping exception is a finding; so is a decoded
// packet that does not survive encoding and decoding again, and a value that is not
// finite reaching a marker the game reads or a figure's place in the scene.
//
// Each message is also handed, one at a time, to a client of its own, so that the
// messages after a bad one are reached too.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/AudioOutput.h"
#include "engine/Engine.h"
#include "engine/Platform.h"
#include "engine/sdl/Renderer.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "store/Settings.h"
#include "osc/OSCMessage.h"
#include "osc/OSCPacket.h"
#include "tracking/FiducialController.h"
#include "tracking/TuioManager.h"
#include "tuio/TuioClient.h"

namespace {

namespace fs = std::filesystem;
using CorvelleLibrary::TuioManager;
using mesarion::osc::OSCMessage;
using mesarion::osc::OSCPacket;
using mesarion::osc::PacketPtr;
using mesarion::tuio::TuioClient;

// A camera and two figures, as a scene of the game has them.
constexpr const char* kScene = R"({ "objects": [
  { "name": "Camara", "tag": "MainCamera", "position": [640, 360, -10], "camera": {} },
  { "name": "1", "position": [0, 0], "size": [100, 100], "image": { "picture": "figura" }, "collider": {},
    "scripts": [ { "type": "FiducialController", "fields": { "MarkerID": 1, "IsPositionMapped": true,
      "IsRotationMapped": true, "AutoHideGO": true, "doubleScreen": false } } ] },
  { "name": "dedo", "position": [0, 0], "size": [60, 60], "image": { "picture": "figura" }, "collider": {},
    "scripts": [ { "type": "FiducialController", "fields": { "MarkerID": -1, "IsPositionMapped": true,
      "AutoHideGO": true } } ] } ] })";
constexpr float kFrameSeconds = 1.0F / 60.0F;

void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// The engine, its one small scene and the renderer, made once for the whole run.
struct Game {
  fs::path folder;
  mesarion::engine::SilentAudioOutput audio;
  std::unique_ptr<mesarion::engine::Engine> engine;
  std::unique_ptr<mesarion::engine::Renderer> renderer;
  mesarion::engine::SceneObject* marker = nullptr;
  mesarion::engine::SceneObject* finger = nullptr;

  Game() {
    const char* tmp = std::getenv("TMPDIR");
    folder = fs::path(tmp != nullptr ? tmp : "/tmp") / ("fuzz_osc_packet-" + std::to_string(::getpid()));
    const fs::path assets = folder / "assets";
    write(assets / "scenes" / "scene0.json", kScene);
    write(assets / "scenes" / "index.json", R"({"scenes": ["scene0.json"]})");
    write(
        assets / "art" / "figura.svg",
        "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'><rect width='8' height='8' fill='#f00'/></svg>");
    fs::create_directories(folder / "data");
    // A port the system chooses: the controllers connect the manager when the scene starts.
    TuioManager::Instance().TuioPort(0);
    engine = std::make_unique<mesarion::engine::Engine>(
        mesarion::engine::Platform(assets, folder / "data"),
        std::make_unique<mesarion::engine::Settings>(folder / "data" / mesarion::engine::Settings::kFileName), audio);
    engine->loadSceneList();
    engine->loadSceneNow(0);
    renderer = std::make_unique<mesarion::engine::Renderer>(assets, mesarion::engine::Renderer::Options{});
    marker = engine->scene()->find("1");
    finger = engine->scene()->find("dedo");
    // Asking for the controllers also keeps their registration in the program.
    if (marker == nullptr || finger == nullptr ||
        marker->getComponent<mesarion::tracking::FiducialController>() == nullptr ||
        finger->getComponent<mesarion::tracking::FiducialController>() == nullptr ||
        !TuioManager::Instance().IsConnected()) {
      __builtin_trap();
    }
  }
  ~Game() {
    renderer.reset();
    engine.reset();
    TuioManager::DestroyInstance();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  void frame() {
    engine->tick(kFrameSeconds);
    renderer->drawScene(*engine->scene());
    renderer->present();
  }
};

Game& game() {
  static Game made;
  return made;
}

bool finite(const mesarion::engine::Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// What the game reads of a marker or a finger, and where the figures stand, is finite.
void checkFinite(const Game& g) {
  const TuioManager& manager = TuioManager::Instance();
  for (const auto& m : manager.GetMarkers()) {
    for (const float value : {m.getX(), m.getY(), m.getAngle(), m.getXSpeed(), m.getYSpeed(), m.getMotionSpeed(),
                              m.getMotionAccel(), m.getRotationSpeed(), m.getRotationAccel()}) {
      if (!std::isfinite(value)) {
        __builtin_trap();
      }
    }
  }
  if (const auto c = manager.GetCursor()) {
    for (const float value : {c->getX(), c->getY(), c->getXSpeed(), c->getYSpeed(), c->getMotionAccel()}) {
      if (!std::isfinite(value)) {
        __builtin_trap();
      }
    }
  }
  if (!finite(g.marker->worldPosition()) || !finite(g.finger->worldPosition())) {
    __builtin_trap();
  }
}

// Every message of the packet, nested bundles included, one at a time: an error ends
// only its own message here, so later messages are reached too.
void feedMessages(TuioClient& client, const OSCPacket& packet) {
  if (!packet.IsBundle()) {
    try {
      client.processMessage(dynamic_cast<const OSCMessage&>(packet));
    } catch (const std::exception&) {
      // A malformed TUIO message is an error the receive loop reports; not a finding.
    }
    return;
  }
  for (const auto& element : packet.ValuesView()) {
    if (const auto* inner = std::get_if<PacketPtr>(&element); inner != nullptr && *inner != nullptr) {
      feedMessages(client, **inner);
    }
  }
}

}  // namespace

// Fontconfig keeps its configuration, made once when the renderer first looks up a
// font, for the life of the process; that is not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Game& g = game();
  PacketPtr packet;
  try {
    packet = OSCPacket::Unpack(mesarion::osc::ByteSpan(data, size));
  } catch (const std::out_of_range&) {
    return 0;  // a short or malformed datagram: the decoder's out-of-range error, not a finding
  }
  if (!packet) {
    return 0;
  }

  // What we decoded, we encode; what we encode, we decode to the same bytes again.
  const mesarion::osc::Bytes once = packet->BinaryData();
  const PacketPtr again = OSCPacket::Unpack(once);
  if (!again || again->BinaryData() != once) {
    __builtin_trap();
  }

  // The receive loop's path (the packet ends at its first error) into the game's own
  // client, then a drawn frame.
  TuioClient& client = *TuioManager::Instance().Client();
  client.handlePacket(*packet);
  g.frame();
  checkFinite(g);
  // Every sender counts as gone, so the next input meets a table as fresh as this one did.
  client.dropSilentSenders(TuioClient::Clock::now() + client.getSilentSenderTimeout() + std::chrono::hours(1));
  g.frame();

  TuioClient messageClient;
  feedMessages(messageClient, *packet);
  return 0;
}
