#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "TuioTestSupport.h"
#include "data/PlayerKeys.h"
#include "engine/Engine.h"
#include "engine/Scene.h"
#include "engine/Widgets.h"
#include "game/GameController.h"
#include "navigation/Comprar.h"
#include "speech/RecordingSpeaker.h"
#include "support/DataFiles.h"
#include "support/TempDir.h"
#include "tracking/TuioManager.h"
#include "NavigationFixture.h"

namespace mesarion::testing {
namespace {

namespace fs = std::filesystem;
namespace keys = data::keys;
namespace t = tuio::testing;
using CorvelleLibrary::TuioManager;

// The indices of the scene list the build packages.
constexpr int kMenu = 0;
constexpr int kMap = 1;
constexpr int kAvatarScreen = 2;
constexpr int kExercise = 3;
constexpr int kStore = 4;

constexpr float kFrame = 1.0F / 60.0F;
constexpr int kFramesPerSecond = 60;
// A target fills in about 1.5 s; a scene change follows at the end of that frame.
constexpr int kDwellFrames = 3 * kFramesPerSecond;
// Instruction, question and the pause before the figures appear, with room to spare.
constexpr int kQuestionFrames = 10 * kFramesPerSecond;
constexpr float kSpeechSeconds = 1.0F;
// What the settings file reads for a key it does not hold.
constexpr std::int64_t kAbsent = -1;
constexpr int kBadges = 9;
constexpr int kAvatars = 5;

// The real scenes, art and packaged database of the build, a fresh data folder,
// and the figures moved by TUIO frames as a tracker would send them.
class WalkThrough : public ::testing::Test {
 protected:
  WalkThrough() {
    TuioManager::Instance().TuioPort(0);
    speaker.setEstimate(kSpeechSeconds);
    engine = std::make_unique<engine::Engine>(
        engine::Platform(MESARION_BUILD_ASSETS, data.path()),
        std::make_unique<engine::Settings>(data / engine::Settings::kFileName), audio);
    engine->services().provide<speech::Speaker>(&speaker);
    engine->loadSceneList();
  }
  ~WalkThrough() override {
    engine.reset();
    TuioManager::DestroyInstance();
  }

  engine::Scene& scene() { return *engine->scene(); }
  engine::GameObject& object(const std::string& path) {
    engine::GameObject* o = scene().find(path);
    if (o == nullptr) {
      throw std::runtime_error("no object at " + path + " in scene " + std::to_string(engine->sceneIndex()));
    }
    return *o;
  }
  std::string text(const std::string& path) {
    auto* widget = object(path).getComponentInChildren<engine::Text>();
    if (widget == nullptr) throw std::runtime_error("no text at " + path);
    return widget->text();
  }
  bool shown(const std::string& path) { return object(path).activeInHierarchy(); }

  // The figure stands on the table at the centre of `target`: canvas (x, y) with
  // y up is table (x / width, 1 - y / height). Each figure keeps its session
  // while it stays; put down again, it is a new one.
  void restFigureOn(const engine::GameObject& target, int figure = 1) {
    const engine::Vec3 p = target.worldPosition();
    auto [it, added] = onTable_.try_emplace(figure);
    if (added) it->second.session = nextSession_++;
    it->second.x = p.x / engine::Engine::kCanvasWidth;
    it->second.y = 1.0F - p.y / engine::Engine::kCanvasHeight;
  }
  void restFigureOn(const std::string& path, int figure = 1) { restFigureOn(object(path), figure); }
  void liftFigures() { onTable_.clear(); }

  // One tracker frame (alive, a set per figure, fseq), then one game frame.
  void frame() {
    auto* client = TuioManager::Instance().Client();
    std::vector<std::int32_t> alive;
    for (const auto& [figure, at] : onTable_) alive.push_back(at.session);
    client->processMessage(*t::alive(t::kObj, alive));
    for (const auto& [figure, at] : onTable_) {
      client->processMessage(*t::set(t::ObjectSet{at.session, figure, at.x, at.y}));
    }
    client->processMessage(*t::fseq(t::kObj, fseq_++));
    engine->tick(kFrame);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // Runs frames until `done` holds, at most `maxFrames`; whether it holds.
  bool runUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames && !done(); ++i) frame();
    return done();
  }
  ::testing::AssertionResult waitForScene(int index, int maxFrames) {
    if (runUntil([&] { return engine->sceneIndex() == index; }, maxFrames)) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "still on scene " << engine->sceneIndex() << " after " << maxFrames
                                         << " frames, waiting for scene " << index << "; log:\n"
                                         << logText(log);
  }
  // A mouse click where the control is drawn, then the frame that follows.
  ::testing::AssertionResult click(const std::string& path) {
    const engine::Vec3 p = object(path).worldPosition();
    if (!engine->click({p.x, p.y})) {
      return ::testing::AssertionFailure() << "the click at " << path << " (" << p.x << ", " << p.y
                                           << ") reached no button";
    }
    frame();
    return ::testing::AssertionSuccess();
  }

  // What the files on disk hold, read through connections of their own.
  fs::path databaseCopy() const { return data / "Mesarion.db"; }
  std::int64_t db(const std::string& sql) const { return queryInt(databaseCopy(), sql); }
  std::string dbText(const std::string& sql) const {
    engine::sqlite::Connection c(databaseCopy(), engine::sqlite::OpenMode::ReadOnly);
    engine::sqlite::Statement s = c.prepare(sql);
    return s.step() ? s.getString(0) : std::string("<no row>");
  }
  std::int64_t level(int nivel, const char* column) const {
    return db(std::string("SELECT ") + column + " FROM Niveles WHERE Actividad = 1 AND Nivel = " +
              std::to_string(nivel));
  }
  std::int64_t stored(std::string_view key) const {
    return queryInt(data / engine::Settings::kFileName,
                    "SELECT value FROM settings WHERE key = '" + std::string(key) + "'");
  }

  engine::log::Capture log;
  TempDir data;
  engine::SilentAudioOutput audio;
  speech::RecordingSpeaker speaker;
  std::unique_ptr<engine::Engine> engine;

 private:
  struct OnTable {
    std::int32_t session = 0;
    float x = 0;
    float y = 0;
  };
  std::map<int, OnTable> onTable_;
  std::int32_t nextSession_ = 1;
  std::int32_t fseq_ = 1;
};

TEST_F(WalkThrough, MenuMapLevelOneWinNextLevelStoreAndAvatarScreen) {
  const fs::path packaged = fs::path(MESARION_BUILD_ASSETS) / "db" / "Mesarion.db";
  const std::string packagedBytes = readBytes(packaged);
  ASSERT_FALSE(packagedBytes.empty()) << "no packaged database at " << packaged;

  engine->loadSceneNow(kMenu);
  frames(1);
  {
    SCOPED_TRACE("menu -> level map");
    EXPECT_FALSE(fs::exists(databaseCopy())) << "the menu opens no database";
    restFigureOn("Jugar");
    ASSERT_TRUE(waitForScene(kMap, kDwellFrames));
    liftFigures();
    frames(1);
    EXPECT_EQ(stored(keys::Actividad), 1);
    ASSERT_TRUE(fs::exists(databaseCopy())) << "the map did not copy the packaged database";
    EXPECT_EQ(db("SELECT COUNT(*) FROM Niveles WHERE Actividad = 1"), 15);
    EXPECT_EQ(db("SELECT COUNT(*) FROM Niveles WHERE Estrellas > 0"), 0) << "a fresh copy has no stars";
    EXPECT_EQ(level(1, "Estado"), 1);
    EXPECT_EQ(level(2, "Estado"), 0);
    EXPECT_EQ(db("SELECT COUNT(*) FROM RewardsUser WHERE Estado = 1"), 0);
    EXPECT_EQ(db("SELECT COUNT(*) FROM ProductosTienda WHERE EstadoProducto = 1"), 0);
    EXPECT_EQ(stored(keys::DineroUsuario), kAbsent);
  }

  {
    SCOPED_TRACE("level map -> level 1");
    const auto& buttons = object("Niveles").children();
    ASSERT_GE(buttons.size(), 2U);
    engine::GameObject& first = *buttons[0];
    EXPECT_EQ(first.child(1)->getComponent<engine::Text>()->text(), "1");
    EXPECT_NE(first.child(0)->getComponent<engine::Image>()->picture.name, "candado");
    EXPECT_EQ(buttons[1]->child(0)->getComponent<engine::Image>()->picture.name, "candado");
    restFigureOn(first);
    ASSERT_TRUE(waitForScene(kExercise, kDwellFrames));
    liftFigures();
    EXPECT_EQ(stored(keys::nivelActividad), 1);
  }

  {
    SCOPED_TRACE("level 1 -> the right answer wins");
    ASSERT_TRUE(runUntil([&] { return shown("CajaFiguras"); }, kQuestionFrames))
        << "the figures never appeared after the question; log:\n"
        << logText(log);
    auto* gc = game::GameController::instance;
    ASSERT_NE(gc, nullptr);
    EXPECT_EQ(stored(keys::PrimerIngreso), 1) << "the first run's instruction was given";
    EXPECT_EQ(stored(keys::DineroUsuario), 0);
    EXPECT_EQ(gc->Pregunta, dbText("SELECT Pregunta FROM TablaActividades WHERE Actividad = 1 AND NivelActividad = 1"));
    EXPECT_EQ(text("Pregunta"), gc->Pregunta);
    EXPECT_EQ(gc->Respuesta,
              db("SELECT Respuesta FROM TablaActividades WHERE Actividad = 1 AND NivelActividad = 1"));
    const int answer = gc->Respuesta;
    ASSERT_GE(answer, 1);
    ASSERT_LE(answer, 9);

    restFigureOn("Circulo", answer);
    ASSERT_TRUE(runUntil([&] { return shown("PanelFinal"); }, kDwellFrames))
        << "figure " << answer << " in the circle did not end the level; log:\n"
        << logText(log);
    liftFigures();
    frames(1);
    EXPECT_TRUE(gc->siguiente());
    EXPECT_EQ(text("PanelFinal/Mensaje"), "Felicidades lo has logrado!!!");
    EXPECT_EQ(level(1, "Estrellas"), 3) << "three hearts left, three stars";
    EXPECT_EQ(level(1, "Record"), 150);
    EXPECT_EQ(level(2, "Estado"), 1) << "winning level 1 unlocks level 2";
    EXPECT_EQ(level(3, "Estado"), 0);
    EXPECT_EQ(db("SELECT Estado FROM RewardsUser WHERE id = 1"), 1) << "the first answer earns the first badge";
    EXPECT_EQ(db("SELECT COUNT(*) FROM RewardsUser WHERE Estado = 1"), 1);
    EXPECT_EQ(stored(keys::DineroUsuario), 150);
    EXPECT_EQ(stored(keys::numeroActividades), 1);
    EXPECT_TRUE(shown("PanelMedalla"));
    EXPECT_EQ(text("PanelMedalla/Texto"), dbText("SELECT Descripcion FROM RewardsUser WHERE id = 1"));
  }

  {
    SCOPED_TRACE("the end panel's next level -> level 2");
    // The badge panel lies over the end panel's controls until it is closed.
    ASSERT_TRUE(click("PanelMedalla/Cerrar"));
    EXPECT_FALSE(shown("PanelMedalla"));
    ASSERT_TRUE(click("PanelFinal/Siguiente"));
    const std::string question2 =
        dbText("SELECT Pregunta FROM TablaActividades WHERE Actividad = 1 AND NivelActividad = 2");
    ASSERT_TRUE(runUntil(
        [&] {
          return engine->sceneIndex() == kExercise && game::GameController::instance != nullptr &&
                 game::GameController::instance->Pregunta == question2;
        },
        kQuestionFrames))
        << "level 2's question never came; log:\n"
        << logText(log);
    EXPECT_EQ(stored(keys::nivelActividad), 2);
    EXPECT_EQ(game::GameController::instance->Respuesta,
              db("SELECT Respuesta FROM TablaActividades WHERE Actividad = 1 AND NivelActividad = 2"));
    EXPECT_EQ(text("Pregunta"), question2);
    EXPECT_FALSE(shown("PanelFinal"));
    EXPECT_FALSE(shown("PanelInstruccion")) << "the instruction is for the first run only";
    EXPECT_EQ(level(2, "Estrellas"), 0);
    EXPECT_EQ(stored(keys::DineroUsuario), 150);
  }

  {
    SCOPED_TRACE("level 2 -> pause -> menu -> store");
    ASSERT_TRUE(click("Pausa"));
    EXPECT_TRUE(shown("PanelPausa"));
    ASSERT_TRUE(click("PanelPausa/Menu"));
    ASSERT_TRUE(waitForScene(kMenu, 2));
    restFigureOn("Tienda");
    ASSERT_TRUE(waitForScene(kStore, kDwellFrames));
    liftFigures();
    frames(1);
    EXPECT_EQ(text("Dinero/Valor"), "150");
    EXPECT_EQ(object("Productos").childCount(), 5U);
  }

  int avatar = -1;
  {
    SCOPED_TRACE("store: buy, then apply, the dearest avatar the money pays");
    const std::int64_t money = stored(keys::DineroUsuario);
    engine::GameObject* card = nullptr;
    int price = -1;
    for (const auto& c : object("Productos").children()) {
      const int p = std::stoi(c->child(1)->getComponentInChildren<engine::Text>()->text());
      if (p <= money && p > price) {
        card = c.get();
        price = p;
      }
    }
    ASSERT_NE(card, nullptr) << "no avatar costs " << money << " or less";
    EXPECT_EQ(price, 150) << "the shipped avatar that one perfect answer pays exactly";
    engine::GameObject& control = *card->child(0);
    auto* comprar = control.getComponent<navigation::Comprar>();
    ASSERT_NE(comprar, nullptr);
    avatar = comprar->id;
    const std::string product = std::to_string(avatar + 1);
    EXPECT_EQ(db("SELECT Precio FROM ProductosTienda WHERE id = " + product), price);

    const auto at = control.worldPosition();
    ASSERT_TRUE(engine->click({at.x, at.y})) << "the card's button took no click";
    frame();
    EXPECT_EQ(stored(keys::DineroUsuario), money - price);
    EXPECT_EQ(text("Dinero/Valor"), std::to_string(money - price));
    EXPECT_EQ(db("SELECT EstadoProducto FROM ProductosTienda WHERE id = " + product), 1);
    EXPECT_EQ(db("SELECT COUNT(*) FROM ProductosTienda WHERE EstadoProducto = 1"), 1);
    EXPECT_EQ(stored(keys::idAvatar), kAbsent) << "buying does not apply";
    EXPECT_EQ(control.getComponentInChildren<engine::Text>()->text(), "Aplicar");

    ASSERT_TRUE(engine->click({at.x, at.y})) << "the bought card's button took no click";
    frame();
    EXPECT_EQ(stored(keys::idAvatar), avatar);
    EXPECT_EQ(stored(keys::DineroUsuario), money - price) << "applying is free";
    EXPECT_EQ(db("SELECT COUNT(*) FROM ProductosTienda WHERE EstadoProducto = 1"), 1);
  }

  {
    SCOPED_TRACE("store -> menu -> avatar screen");
    restFigureOn("Menu");
    ASSERT_TRUE(waitForScene(kMenu, kDwellFrames));
    liftFigures();
    frames(1);
    restFigureOn("Avatar");
    ASSERT_TRUE(waitForScene(kAvatarScreen, kDwellFrames));
    liftFigures();
    frames(1);

    for (int i = 0; i < kAvatars; ++i) {
      EXPECT_EQ(shown("Avatares/Avatar" + std::to_string(i + 1)), i == avatar) << "avatar " << i + 1;
    }
    EXPECT_FALSE(object("Avatar").getComponent<engine::Image>()->enabled()) << "the default avatar gives way";
    for (int b = 1; b <= kBadges; ++b) {
      EXPECT_EQ(shown("Medallas/Medalla" + std::to_string(b)), b == 1) << "badge " << b;
    }
    const std::int64_t share =
        db("SELECT COUNT(*) FROM Niveles WHERE Estrellas > 0") * 100 / db("SELECT COUNT(*) FROM Niveles");
    EXPECT_EQ(share, 6) << "one of fifteen levels starred";
    EXPECT_EQ(text("Progreso/Leyenda"), "Progreso: " + std::to_string(share) + "%");
    EXPECT_EQ(text("Rango/Valor"), "Novato") << "a share up to 10% is the first rank";
    EXPECT_EQ(text("Dinero/Valor"), std::to_string(stored(keys::DineroUsuario)));
    EXPECT_EQ(stored(keys::idAvatar), avatar) << "the screen only reads the settings";
    EXPECT_EQ(db("SELECT COUNT(*) FROM RewardsUser WHERE Estado = 1"), 1) << "the screen only reads the badges";
  }

  EXPECT_EQ(problemCount(log), 0U) << logText(log);
  EXPECT_EQ(readBytes(packaged), packagedBytes) << "the walk changed the packaged database";
}

}  // namespace
}  // namespace mesarion::testing
