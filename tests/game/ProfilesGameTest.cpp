#include <gtest/gtest.h>

#include <filesystem>

#include "TuioTestSupport.h"
#include "data/Profiles.h"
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

// The game as the application sets it up for one profile: that profile's folder
// for the database and the settings, and the profile named to the scenes.
class ProfileSession {
 public:
  ProfileSession(const std::filesystem::path& root, const std::string& name)
      : profile_{name, root}, folder_(data::profileFolder(root, name)) {
    // Comes before the engine, since SQLite creates a missing settings.db but not a missing
    // directory.
    std::filesystem::create_directories(folder_);
    TuioManager::Instance().TuioPort(0);
    engine_ = std::make_unique<engine::Engine>(engine::Platform(MESARION_BUILD_ASSETS, folder_),
                                               std::make_unique<engine::Settings>(folder_ / "settings.db"), audio_);
    speaker_.setEstimate(1.0F);
    engine_->services().provide<speech::Speaker>(&speaker_);
    engine_->services().provide<data::Profile>(&profile_);
  }
  ~ProfileSession() {
    // Members are destroyed only after this body, so without the reset the engine would still be
    // alive when the TUIO manager goes away.
    engine_.reset();
    TuioManager::DestroyInstance();
  }

  // Plays level 1, first a wrong figure then the right one.
  void winLevelOne() {
    engine_->settings().set("nivelActividad", 1);
    engine_->loadSceneList();
    engine_->loadSceneNow(3);
    frames(60 * 2);
    auto* gc = game::GameController::instance;
    ASSERT_NE(gc, nullptr);
    const int right = gc->Respuesta;
    rest(right == 9 ? 8 : right + 1);
    rest(right);
    ASSERT_TRUE(engine_->scene()->find("PanelFinal")->shownSelf());
  }

  engine::Engine& engine() { return *engine_; }
  std::filesystem::path database() const { return folder_ / "Mesarion.db"; }

 private:
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine_->tick(1.0F / 60.0F);
  }
  // Rests a figure in the answer circle until it is judged, then lifts it.
  void rest(int figure) {
    auto* client = TuioManager::Instance().Client();
    auto* gc = game::GameController::instance;
    const int before = gc->guardarIntentos;
    engine::SceneObject* end = engine_->scene()->find("PanelFinal");
    engine::SceneObject* medal = engine_->scene()->find("PanelMedalla");
    auto judged = [&] {
      return gc->diciendoRespuesta() || end->shownSelf() || medal->shownSelf() || gc->guardarIntentos != before;
    };
    for (int i = 0; i < 60 * 5 && !judged(); ++i) {
      client->handlePacket(*t::objectFrame({{1, figure, 0.5F, 1.0F - 330.0F / 720.0F}}, frame_++));
      frames(1);
    }
    client->handlePacket(*t::objectFrame({}, frame_++));
    // The answer is told before any panel shows.
    for (int i = 0; i < 60 * 3 && gc->diciendoRespuesta(); ++i) frames(1);
    frames(5);
    // A badge earned is shown over the rest, one panel after another.
    for (int i = 0; i < 16 && medal->shownSelf(); ++i) {
      medal->setShown(false);
      frames(1);
    }
  }

  data::Profile profile_;
  std::filesystem::path folder_;
  engine::SilentAudioOutput audio_;
  speech::RecordingSpeaker speaker_;
  std::unique_ptr<engine::Engine> engine_;
  std::int32_t frame_ = 1;
};

TEST(Profiles, TwoChildrenKeepTheirOwnProgressMoneyAndAnswers) {
  TempDir root;
  {
    ProfileSession ana(root.path(), "ana");
    ana.winLevelOne();
    EXPECT_EQ(ana.engine().settings().get("DineroUsuario"), 100);
  }
  const auto anaDb = root / "perfiles/ana/Mesarion.db";
  EXPECT_EQ(queryInt(anaDb, "SELECT Estrellas FROM Niveles WHERE Nivel = 1"), 2);
  EXPECT_EQ(queryInt(anaDb, "SELECT count(*) FROM Respuestas WHERE Perfil = 'ana'"), 2);
  EXPECT_EQ(queryInt(anaDb, "SELECT Correcta FROM Respuestas ORDER BY id LIMIT 1"), 0);
  EXPECT_EQ(queryInt(anaDb, "SELECT Correcta FROM Respuestas ORDER BY id DESC LIMIT 1"), 1);
  EXPECT_EQ(queryInt(anaDb, "SELECT Nivel FROM Respuestas ORDER BY id DESC LIMIT 1"), 1);
  // Ana missed level 1 at the first try: it waits on her own review list.
  EXPECT_EQ(queryInt(anaDb, "SELECT count(*) FROM Repaso"), 1);
  EXPECT_EQ(queryText(anaDb, "SELECT Pregunta FROM Repaso"),
            queryText(anaDb, "SELECT Pregunta FROM TablaActividades WHERE NivelActividad = 1"));

  {
    ProfileSession beto(root.path(), "beto");
    EXPECT_EQ(beto.engine().settings().get("DineroUsuario"), 0);
    beto.engine().loadSceneList();
    beto.engine().loadSceneNow(1);  // the level map opens beto's database
    EXPECT_EQ(queryInt(beto.database(), "SELECT Estrellas FROM Niveles WHERE Nivel = 1"), 0);
    EXPECT_EQ(queryInt(beto.database(), "SELECT count(*) FROM Respuestas"), 0);
    EXPECT_EQ(queryInt(beto.database(), "SELECT count(*) FROM Repaso"), 0) << "Ana's misses are hers alone";
  }
  // The main profile's files in the data folder itself were never touched.
  EXPECT_FALSE(std::filesystem::exists(root / "Mesarion.db"));
  EXPECT_FALSE(std::filesystem::exists(root / "settings.db"));
  EXPECT_EQ(data::listProfiles(root.path()), (std::vector<std::string>{"ana", "beto"}));
}

TEST(Profiles, ANewProfileGetsTheTeachersQuestionsFromTheMainDatabase) {
  TempDir root;
  // Written before the session starts, because the new profile's database takes its questions from
  // this one.
  makeDatabase(root / "Mesarion.db", Content::Shipped,
               "UPDATE TablaActividades SET Pregunta = '¿Cuántos ojos tienes?', Respuesta = 2 "
               "WHERE NivelActividad = 1;"
               "UPDATE Contenido SET Version = 99, Propia = 1;");
  ProfileSession carla(root.path(), "carla");
  carla.engine().loadSceneList();
  carla.engine().loadSceneNow(1);
  engine::sqlite::Connection db(carla.database(), engine::sqlite::OpenMode::ReadOnly);
  auto q = db.prepare("SELECT Pregunta FROM TablaActividades WHERE NivelActividad = 1");
  ASSERT_TRUE(q.step());
  EXPECT_EQ(q.getString(0), "¿Cuántos ojos tienes?");
  // The Propia mark has to come along with the questions; -1 makes a missing value fail the check.
  EXPECT_EQ(db.scalar("SELECT Propia FROM Contenido").value_or(-1), 1);
}

}  // namespace
}  // namespace mesarion::testing
