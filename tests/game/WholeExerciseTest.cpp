#include <gtest/gtest.h>

#include "TuioTestSupport.h"
#include "engine/Engine.h"
#include "engine/Scene.h"
#include "game/GameController.h"
#include "speech/RecordingSpeaker.h"
#include "support/DataFiles.h"
#include "support/TempDir.h"
#include "tracking/TuioManager.h"

namespace mesarion::testing {
namespace {

using CorvelleLibrary::TuioManager;
namespace t = tuio::testing;

// The real exercise scene and the real packaged database, played through the
// TUIO client as a tracker would report the figure.
TEST(WholeExercise, LevelOneIsWonOnTheShippedDatabase) {
  TempDir data;
  engine::SilentAudioOutput audio;
  TuioManager::Instance().TuioPort(0);
  engine::Engine eng(engine::Platform(MESARION_BUILD_ASSETS, data.path()),
                     std::make_unique<engine::Settings>(data / "settings.db"), audio);
  speech::RecordingSpeaker speaker;
  speaker.setEstimate(1.0F);
  eng.services().provide<speech::Speaker>(&speaker);
  eng.settings().set("nivelActividad", 1);
  eng.loadSceneList();
  eng.loadSceneNow(3);

  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) eng.tick(1.0F / 60.0F);
  };
  // First run: the instruction, then the question.
  frames(60 * 2);
  auto* gc = game::GameController::instance;
  ASSERT_NE(gc, nullptr);
  ASSERT_FALSE(gc->Pregunta.empty());
  const int answer = gc->Respuesta;
  ASSERT_GE(answer, 1);
  ASSERT_LE(answer, 9);

  // The figure rests in the answer circle, at its centre in table coordinates.
  auto* client = TuioManager::Instance().Client();
  std::int32_t frame = 1;
  auto place = [&](float x, float y) { client->handlePacket(*t::objectFrame({{1, answer, x, y}}, frame++)); };
  // The first answer's badge is shown first, over the end panel that follows it.
  engine::SceneObject* medal = eng.scene()->find("PanelMedalla");
  ASSERT_NE(medal, nullptr);
  for (int i = 0; i < 60 * 5 && !medal->shownSelf(); ++i) {
    place(0.5F, 1.0F - 330.0F / 720.0F);
    frames(1);
  }
  ASSERT_TRUE(medal->shownSelf());
  client->handlePacket(*t::objectFrame({}, frame++));
  frames(5);

  const auto db = data / "Mesarion.db";
  EXPECT_EQ(queryInt(db, "SELECT Estrellas FROM Niveles WHERE Nivel = 1"), 3);
  EXPECT_EQ(queryInt(db, "SELECT Estado FROM Niveles WHERE Nivel = 2"), 1);
  EXPECT_EQ(queryInt(db, "SELECT Estado FROM RewardsUser WHERE id = 1"), 1);
  EXPECT_EQ(eng.settings().get("DineroUsuario"), 150);
  TuioManager::DestroyInstance();
}

}  // namespace
}  // namespace mesarion::testing
