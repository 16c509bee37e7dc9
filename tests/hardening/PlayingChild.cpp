// The game playing exercises as fast as it can, for the crash-safety test: the
// real exercise scene on the real assets and a data folder, figures reported
// through the TUIO client, frames ticked without pacing. It plays until it is
// killed, right and wrong answers, replays and next levels, cycling through the
// levels. After every evaluation it reads back what the game saved and writes
// one line to descriptor 3:
//   eval level=L right=R stars=S money=M acts=A badges=B score=C
// (S is -1 for a wrong answer; B has bit K set for each earned badge id K; C is
// what the answer earned, 0 for a wrong one).
// "ready" follows the first scene's start; "error <text>" ends the run when the
// game logs an error, since nothing in this play should fail.
//
// With ROUNDS, it stops after that many evaluations and writes "done"; it then
// replays its level instead of going on to the next, since another player may
// share the stored level.
//
// Usage: hardening_player ASSETS DATA SEED [ROUNDS]
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "data/ComandoDB.h"
#include "data/PlayerKeys.h"
#include "engine/AudioOutput.h"
#include "engine/Engine.h"
#include "common/Log.h"
#include "engine/Scene.h"
#include "store/Settings.h"
#include "game/DetectorRespuesta.h"
#include "game/GameController.h"
#include "osc/OSCMessage.h"
#include "speech/RecordingSpeaker.h"
#include "tracking/FiducialController.h"
#include "tracking/TuioManager.h"

namespace {

using namespace mesarion;
using CorvelleLibrary::TuioManager;
namespace keys = data::keys;

constexpr int kReportFd = 3;
constexpr int kExerciseScene = 3;
// Long frames: the delayed steps of the exercise take few of them.
constexpr float kDt = 0.1F;
constexpr float kSpeechEstimate = 0.1F;
// Far more frames than any step of an exercise takes.
constexpr int kStuckFrames = 5000;
constexpr int kFigures = 9;
// The answer circle's centre in table coordinates (y grows downwards).
constexpr float kCircleX = 0.5F;
constexpr float kCircleY = 1.0F - 330.0F / 720.0F;
constexpr const char* kObj = "/tuio/2Dobj";

void report(const std::string& line) {
  const std::string text = line + "\n";
  // One write per line: a line is in the pipe whole or not at all.
  ssize_t n = 0;
  do {
    n = ::write(kReportFd, text.data(), text.size());
  } while (n < 0 && errno == EINTR);
  if (n != static_cast<ssize_t>(text.size())) std::_Exit(4);
}

[[noreturn]] void fail(const std::string& what) {
  report("error " + what);
  std::_Exit(3);
}

class Player {
 public:
  Player(const std::filesystem::path& assets, const std::filesystem::path& data, unsigned seed) : rng_(seed) {
    engine::log::setTerminalLevel(engine::LogLevel::Warning);
    TuioManager::Instance().TuioPort(0);
    engine_ = std::make_unique<engine::Engine>(
        engine::Platform(assets, data), std::make_unique<engine::Settings>(data / engine::Settings::kFileName), audio_);
    speaker_.setEstimate(kSpeechEstimate);
    engine_->services().provide<speech::Speaker>(&speaker_);
    engine_->loadSceneList();
    const int level = engine_->settings().get(keys::nivelActividad);
    if (level < 1) engine_->settings().set(keys::nivelActividad, 1);
    engine_->loadSceneNow(kExerciseScene);
    checkLog();
    lastLevel_ =
        static_cast<int>(data::ComandoDB::current().scalar("SELECT max(Nivel) FROM Niveles WHERE Actividad = 1"));
    if (level > lastLevel_) {
      engine_->settings().set(keys::nivelActividad, 1);
      engine_->loadSceneNow(kExerciseScene);
    }
    report("ready");
  }

  [[noreturn]] void play(long rounds) {
    for (long round = 0;; ++round) {
      if (rounds > 0 && round == rounds) {
        report("done");
        std::_Exit(0);
      }
      game::GameController& gc = waitForQuestion();
      const int level = engine_->settings().get(keys::nivelActividad);
      const bool right = rng_() % 4 != 0;
      const int figure = right ? gc.Respuesta : gc.Respuesta % kFigures + 1;
      answer(figure);
      const bool won = gc.FiguraEntrante == gc.Respuesta;
      if (won != right) fail("figure " + std::to_string(figure) + " was judged the wrong way");
      reportEvaluation(level, won);
      lift();
      closeBadgePanel(gc);

      if (won) {
        if (level >= lastLevel_) {
          // Back to the first level, as the level map would choose it.
          engine_->settings().set(keys::nivelActividad, 1);
          engine_->loadScene(kExerciseScene);
        } else if (rounds == 0 && rng_() % 2 == 0) {
          // Not beside another player: both would step the one stored level past the last.
          gc.SiguienteNivel();
        } else {
          gc.JuegoNuevo();
        }
      } else if (gc.guardarIntentos == 0) {
        gc.JuegoNuevo();
      }
      tick();  // a scene asked for loads at the end of this frame
    }
  }

 private:
  void tick() {
    engine_->tick(kDt);
    checkLog();
  }

  void checkLog() {
    for (const auto& line : log_.lines()) {
      if (line.level == engine::LogLevel::Error) fail(line.text);
    }
    log_.clear();
  }

  // The question is asked and the figures are shown.
  game::GameController& waitForQuestion() {
    for (int i = 0; i < kStuckFrames; ++i) {
      game::GameController* gc = game::GameController::instance;
      if (gc != nullptr && gc->cajaFiguras != nullptr && gc->cajaFiguras->shownSelf() && !gc->Pregunta.empty()) {
        return *gc;
      }
      tick();
    }
    fail("the question was never asked");
  }

  void send(const std::vector<std::int32_t>& alive, int figure) {
    auto* client = TuioManager::Instance().Client();
    osc::OSCMessage a(kObj, std::string("alive"));
    for (const std::int32_t id : alive) a.Append(id);
    client->processMessage(a);
    if (figure > 0) {
      osc::OSCMessage s(kObj, std::string("set"));
      s.Append(session_);
      s.Append(static_cast<std::int32_t>(figure));
      for (const float v : {kCircleX, kCircleY, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F}) s.Append(v);
      client->processMessage(s);
    }
    osc::OSCMessage f(kObj, std::string("fseq"));
    f.Append(++frame_);
    client->processMessage(f);
  }

  // Rests the figure in the circle until the answer zone has judged it.
  void answer(int figure) {
    ++session_;
    game::DetectorRespuesta* zone = engine_->scene()->findScript<game::DetectorRespuesta>();
    if (zone == nullptr) fail("the exercise has no answer zone");
    for (int i = 0; i < kStuckFrames; ++i) {
      send({session_}, figure);
      tick();
      if (!zone->habilitarProgressbar) return;
    }
    fail("figure " + std::to_string(figure) + " was never judged");
  }

  // A badge panel takes the table until it is closed, as its close control does;
  // badges earned together come one after the other.
  void closeBadgePanel(game::GameController& gc) {
    constexpr int kMostBadgesAtOnce = 16;
    for (int i = 0; i < kMostBadgesAtOnce && gc.panelBadges != nullptr && gc.panelBadges->shownSelf(); ++i) {
      gc.panelBadges->setShown(false);
      tick();
    }
  }

  // Off the table for longer than a marker hidden by a hand is held.
  void lift() {
    for (float gone = 0; gone <= tracking::FiducialController::kOcclusionHoldSeconds; gone += kDt) {
      send({}, 0);
      tick();
    }
  }

  void reportEvaluation(int level, bool won) {
    auto& settings = engine_->settings();
    auto& db = data::ComandoDB::current();
    const int stars = won ? db.scalar("SELECT Estrellas FROM Niveles WHERE Nivel = " + std::to_string(level)) : -1;
    const int badges = db.scalar("SELECT coalesce(sum(1 << id), 0) FROM RewardsUser WHERE Estado = 1");
    report("eval level=" + std::to_string(level) + " right=" + (won ? "1" : "0") + " stars=" + std::to_string(stars) +
           " money=" + std::to_string(settings.get(keys::DineroUsuario)) +
           " acts=" + std::to_string(settings.get(keys::numeroActividades)) + " badges=" + std::to_string(badges) +
           " score=" + std::to_string(won ? game::GameController::instance->score() : 0));
  }

  engine::log::Capture log_;
  engine::SilentAudioOutput audio_;
  speech::RecordingSpeaker speaker_;
  std::unique_ptr<engine::Engine> engine_;
  std::mt19937 rng_;
  int lastLevel_ = 1;
  std::int32_t session_ = 0;
  std::int32_t frame_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: %s ASSETS DATA SEED [ROUNDS]\n", argv[0]);
    return 2;
  }
  try {
    Player player(argv[1], argv[2], static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)));
    player.play(argc == 5 ? std::strtol(argv[4], nullptr, 10) : 0);
  } catch (const std::exception& e) {
    fail(e.what());
  }
}
