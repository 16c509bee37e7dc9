#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "data/PlayerKeys.h"
#include "engine/Engine.h"
#include "engine/Scene.h"
#include "engine/Widgets.h"
#include "game/GameController.h"
#include "navigation/Comprar.h"
#include "TableFixture.h"

namespace mesarion::testing {
namespace {

namespace fs = std::filesystem;
namespace keys = data::keys;

// What the settings file reads for a key it does not hold.
constexpr std::int64_t kAbsent = -1;
// These two counts bound the loops over the avatar screen, whose objects are numbered from 1:
// Medalla1 to Medalla9 and Avatar1 to Avatar5.
constexpr int kBadges = 9;
constexpr int kAvatars = 5;

using WalkThrough = TableFixture;

TEST_F(WalkThrough, MenuMapLevelOneWinNextLevelStoreAndAvatarScreen) {
  const fs::path packaged = fs::path(MESARION_BUILD_ASSETS) / "db" / "Mesarion.db";
  const std::string packagedBytes = readBytes(packaged);
  ASSERT_FALSE(packagedBytes.empty()) << "no packaged database at " << packaged;

  engine->loadSceneNow(kMenu);
  frames(1);
  {
    SCOPED_TRACE("menu -> activity choice -> level map");
    EXPECT_FALSE(fs::exists(databaseCopy())) << "the menu opens no database";
    restFigureOn("Jugar");
    ASSERT_TRUE(waitForScene(kChoice, kDwellFrames));
    liftFigures();
    frames(1);
    ASSERT_TRUE(fs::exists(databaseCopy())) << "the activity choice did not copy the packaged database";
    EXPECT_EQ(text("Actividades/BotonActividad/Etiqueta"), "Números de cada día");
    restFigureOn(*object("Actividades").children().at(0));
    ASSERT_TRUE(waitForScene(kMap, kDwellFrames));
    liftFigures();
    frames(1);
    EXPECT_EQ(stored(keys::Actividad), 1);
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
    engine::SceneObject& first = *buttons[0];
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
    EXPECT_EQ(gc->Respuesta, db("SELECT Respuesta FROM TablaActividades WHERE Actividad = 1 AND NivelActividad = 1"));
    const int answer = gc->Respuesta;
    ASSERT_GE(answer, 1);
    ASSERT_LE(answer, 9);

    restFigureOn("Circulo", answer);
    ASSERT_TRUE(runUntil([&] { return shown("PanelMedalla"); }, kAnswerFrames))
        << "figure " << answer << " in the circle did not end the level; log:\n"
        << logText(log);
    liftFigures();
    frames(1);
    EXPECT_TRUE(gc->siguiente());
    EXPECT_EQ(text("PanelFinal/Mensaje"), "¡Felicidades, lo has logrado!");
    EXPECT_FALSE(shown("PanelFinal")) << "the end panel waits under the badge panel";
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
    frames(1);
    ASSERT_TRUE(shown("PanelFinal"));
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
    // The figure is put down on the menu once it shows: one already on the table
    // at its first frame would have been put there for the screen before.
    frames(1);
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
    engine::SceneObject* card = nullptr;
    int price = -1;
    for (const auto& c : object("Productos").children()) {
      const int p = std::stoi(c->child(1)->findInChildren<engine::Text>()->text());
      if (p <= money && p > price) {
        card = c.get();
        price = p;
      }
    }
    ASSERT_NE(card, nullptr) << "no avatar costs " << money << " or less";
    EXPECT_EQ(price, 150) << "the shipped avatar that one perfect answer pays exactly";
    engine::SceneObject& control = *card->child(0);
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
    EXPECT_EQ(control.findInChildren<engine::Text>()->text(), "Aplicar");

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
    EXPECT_EQ(db("SELECT COUNT(*) FROM Niveles WHERE Estrellas > 0"), 1);
    EXPECT_EQ(share, 100 / shippedLevels()) << "one level starred among every activity's";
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
