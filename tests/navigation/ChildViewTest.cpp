// What a child sees and hears, on the real scenes, art and packaged database:
// the colour and sign of an answer, the way on after the last level, the store's
// answers, one panel at a time, the reset's countdown. Pictures are read off the
// off-screen drawing. With MESARION_WRITE_SCREENSHOTS set to a folder, the
// moments the tests reach are also saved there as PNG (scripts/screenshots.sh).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data/PlayerKeys.h"
#include "engine/sdl/Renderer.h"
#include "store/Sqlite.h"
#include "game/GameController.h"
#include "sim/FigureBox.h"
#include "sim/VirtualTable.h"
#include "speech/GameCulture.h"
#include "TableFixture.h"

namespace mesarion::testing {
namespace {

namespace keys = data::keys;

class ChildView : public TableFixture {
 protected:
  void startExercise(int level) {
    engine->settings().set(keys::PrimerIngreso, 1);
    engine->settings().set(keys::nivelActividad, level);
    engine->loadSceneNow(kExercise);
    ASSERT_TRUE(runUntil([&] { return shown("CajaFiguras"); }, kQuestionFrames)) << logText(log);
    answer = game::GameController::instance->Respuesta;
    wrong = answer % 9 + 1;
    other = wrong % 9 + 1;
  }
  std::int64_t evaluations() const { return stored(keys::numeroActividades); }
  // The current scene drawn off-screen, and saved when pictures are asked for.
  engine::Renderer& draw(const char* picture = nullptr) {
    if (!renderer_) renderer_ = std::make_unique<engine::Renderer>(MESARION_BUILD_ASSETS, engine::Renderer::Options{});
    renderer_->drawScene(scene());
    if (const char* dir = std::getenv("MESARION_WRITE_SCREENSHOTS"); dir != nullptr && picture != nullptr) {
      renderer_->savePng(std::filesystem::path(dir) / (std::string(picture) + ".png"));
    }
    return *renderer_;
  }
  // A canvas pixel (from the top-left) of an object's centre, moved by (dx, dy).
  engine::Color pixelAt(const std::string& path, float dx, float dy) {
    const engine::Vec3 p = object(path).worldPosition();
    return draw().pixel(static_cast<int>(p.x + dx), static_cast<int>(engine::Engine::kCanvasHeight - p.y + dy));
  }
  std::string spokenLast() const {
    const auto said = speaker.requests();
    return said.empty() ? std::string() : said.back().text;
  }

  int answer = 0;
  int wrong = 0;
  int other = 0;

 private:
  std::unique_ptr<engine::Renderer> renderer_;
};

TEST_F(ChildView, AWrongAnswerIsWarmRedWithACrossAndARightOneGreenWithATick) {
  startExercise(1);
  restFigureOn("Circulo", wrong);
  ASSERT_TRUE(runUntil([&] { return evaluations() == 1; }, kDwellFrames));
  // The answer is told before the first answer's badge covers it.
  frames(kFramesPerSecond);
  ASSERT_FALSE(shown("PanelMedalla")) << "the badge covered the answer";
  draw("ejercicio-incorrecta");
  // Inside the circle, clear of the sign at its centre.
  const engine::Color red = pixelAt("Circulo", -110, 0);
  EXPECT_GT(red.r, 180) << "r " << int(red.r) << " g " << int(red.g) << " b " << int(red.b);
  EXPECT_LT(red.g, 140);
  EXPECT_EQ(text("Circulo/Signo"), "\u2718") << "a sign beside the colour";
  EXPECT_EQ(text("Circulo/Indicacion"), "¡Sigue intentando!");
  const engine::Color sign = pixelAt("Circulo/Signo", 0, 0);
  EXPECT_GT(sign.r + sign.g + sign.b, 600) << "the white cross is drawn at the centre";

  // Then the badge; closed, and the figure taken out, the circle is white and plain again.
  ASSERT_TRUE(runUntil([&] { return shown("PanelMedalla"); }, kAnswerFrames));
  ASSERT_TRUE(use("PanelMedalla/Cerrar", other, [&] { return !shown("PanelMedalla"); }));
  liftFigure(wrong);
  frames(2);
  EXPECT_EQ(text("Circulo/Signo"), "");
  EXPECT_EQ(text("Circulo/Indicacion"), "Deja tu figura dentro del círculo");

  restFigureOn("Circulo", answer);
  ASSERT_TRUE(runUntil([&] { return evaluations() == 2; }, kDwellFrames));
  // The tick is seen before the end panel comes over the circle.
  frames(kFramesPerSecond);
  ASSERT_FALSE(shown("PanelFinal")) << "the end panel covered the right answer";
  draw("ejercicio-correcta");
  const engine::Color green = pixelAt("Circulo", -110, 0);
  EXPECT_GT(green.g, green.r) << "r " << int(green.r) << " g " << int(green.g) << " b " << int(green.b);
  EXPECT_EQ(text("Circulo/Signo"), "\u2714");
  EXPECT_EQ(text("Circulo/Indicacion"), "¡Muy bien!");
  const engine::Color tick = pixelAt("Circulo/Signo", 0, 0);
  EXPECT_GT(tick.r + tick.g + tick.b, 600) << "the white tick is drawn at the centre";
  EXPECT_TRUE(runUntil([&] { return shown("PanelFinal"); }, kAnswerFrames));
}

TEST_F(ChildView, OnePanelAtATimeAndNothingUnderItReacts) {
  startExercise(1);
  restFigureOn("Circulo", wrong);
  ASSERT_TRUE(runUntil([&] { return shown("PanelMedalla"); }, kAnswerFrames));
  liftFigure(wrong);
  frames(2);
  draw("medalla");
  EXPECT_EQ(text("PanelMedalla/Texto"), dbText("SELECT Descripcion FROM RewardsUser WHERE id = 1"));

  // Under the badge panel the circle waits and the pause control is not pressed.
  restFigureOn("Circulo", answer);
  restFigureOn("Pausa", other);
  frames(kDwellFrames);
  EXPECT_EQ(evaluations(), 1) << "a figure under the badge panel was judged";
  EXPECT_FALSE(shown("PanelPausa")) << "a control under the badge panel was pressed";
  liftFigure(other);
  frames(2);
  // Nor does the mouse reach what lies outside the panel.
  const engine::Vec3 pausa = object("Pausa").worldPosition();
  EXPECT_FALSE(engine->click({pausa.x, pausa.y}));
  frames(1);
  EXPECT_FALSE(shown("PanelPausa"));

  // Once the badge has gone, the answer that waited under it is judged: none is lost.
  ASSERT_TRUE(use("PanelMedalla/Cerrar", other, [&] { return !shown("PanelMedalla"); }));
  ASSERT_TRUE(runUntil([&] { return evaluations() == 2; }, kDwellFrames)) << "the answer under the badge was lost";
  EXPECT_EQ(db("SELECT count(*) FROM Respuestas"), 2);
  liftFigures();
  ASSERT_TRUE(runUntil([&] { return shown("PanelFinal"); }, kAnswerFrames));
  // A win: the end panel waits while a badge is shown (the second answer earns none here).
  EXPECT_TRUE(shown("PanelFinal"));
  EXPECT_FALSE(shown("PanelMedalla"));
  EXPECT_EQ(text("PanelFinal/Mensaje"), "¡Felicidades, lo has logrado!");
  EXPECT_TRUE(shown("PanelFinal/Copa"));
  EXPECT_TRUE(shown("PanelFinal/Siguiente"));
  draw("final");
}

TEST_F(ChildView, TheBadgePanelComesFirstAndTheEndPanelAfterIt) {
  startExercise(1);
  restFigureOn("Circulo", answer);
  ASSERT_TRUE(runUntil([&] { return shown("PanelMedalla"); }, kAnswerFrames));
  liftFigures();
  frames(2);
  EXPECT_FALSE(shown("PanelFinal")) << "the end panel lay under the badge panel";
  // A figure on the place of the end panel's next-level control presses nothing.
  restFigureOn("PanelFinal/Siguiente", other);
  frames(kDwellFrames);
  EXPECT_EQ(stored(keys::nivelActividad), 1);
  liftFigures();
  frames(2);
  ASSERT_TRUE(use("PanelMedalla/Cerrar", other, [&] { return shown("PanelFinal"); }));
}

// A loss after a win, replayed: the end panel shows this play's stars (none), not the win's.
TEST_F(ChildView, ALostRoundShowsNoCupAndNoNextLevel) {
  engine->settings().set(keys::numeroActividades, 4);
  startExercise(1);
  // Without badges to give, the panels are the end panel's alone.
  engine::sqlite::Connection c(databaseCopy(), engine::sqlite::OpenMode::ReadWrite);
  c.exec("UPDATE RewardsUser SET Estado = 1");
  restFigureOn("Circulo", answer);
  ASSERT_TRUE(runUntil([&] { return shown("PanelFinal"); }, kAnswerFrames));
  liftFigures();
  frames(2);
  ASSERT_TRUE(use("PanelFinal/Repetir", other, [&] { return !shown("PanelFinal"); }));
  for (int n = 1; n <= 3; ++n) {
    restFigureOn("Circulo", wrong);
    ASSERT_TRUE(runUntil([&] { return game::GameController::instance->guardarIntentos == 3 - n; }, kAnswerFrames));
    liftFigures();
    frames(2);
  }
  ASSERT_TRUE(runUntil([&] { return shown("PanelFinal"); }, kAnswerFrames));
  for (const char* star : {"PanelFinal/Estrella1", "PanelFinal/Estrella2", "PanelFinal/Estrella3"}) {
    const engine::Color at = pixelAt(star, 0, 0);
    EXPECT_GT(at.b, 180) << star << " is not the empty star: r " << int(at.r) << " g " << int(at.g) << " b "
                         << int(at.b);
  }
  EXPECT_EQ(level(1, "Estrellas"), 3) << "the loss took the win's stars";
  EXPECT_EQ(text("PanelFinal/Mensaje"), "¡Sigue intentando!");
  // No cup: the table and its figures invite another round instead.
  EXPECT_EQ(object("PanelFinal/Copa").getComponent<engine::Image>()->picture.name, "mesa");
  EXPECT_FALSE(shown("PanelFinal/Siguiente"));
  EXPECT_TRUE(shown("PanelFinal/Repetir"));
  draw("final-perdido");
}

TEST_F(ChildView, AfterTheLastLevelSiguienteLeadsToTheMap) {
  const int last = 15;
  startExercise(last);
  ASSERT_FALSE(game::GameController::instance->Pregunta.empty());
  restFigureOn("Circulo", answer);
  ASSERT_TRUE(runUntil([&] { return shown("PanelMedalla"); }, kAnswerFrames));
  liftFigures();
  frames(2);
  ASSERT_TRUE(use("PanelMedalla/Cerrar", other, [&] { return shown("PanelFinal"); }));
  EXPECT_EQ(text("PanelFinal/Mensaje"), "¡Felicidades, ganaste todos los niveles!");
  restFigureOn("PanelFinal/Siguiente", other);
  ASSERT_TRUE(waitForScene(kMap, kDwellFrames));
  EXPECT_EQ(stored(keys::nivelActividad), last) << "no level past the last one is stored";
}

// Nobody is left waiting at "0": the game goes on to the menu by itself.
TEST_F(ChildView, TheResetCountdownGoesOnToTheMenuAtZero) {
  engine->loadSceneNow(kReset);
  frames(1);
  EXPECT_EQ(text("Panel/Tiempo"), "10");
  frames(9 * kFramesPerSecond);
  EXPECT_EQ(text("Panel/Tiempo"), "1");
  EXPECT_EQ(engine->sceneIndex(), kReset) << "the countdown ended early";
  ASSERT_TRUE(waitForScene(kMenu, kFramesPerSecond + 2));
  EXPECT_EQ(object("Reiniciar").getComponent<engine::Image>()->picture.name, "repetir");
  // Once there, the menu stays: the countdown's scene is gone.
  frames(3 * kFramesPerSecond);
  EXPECT_EQ(engine->sceneIndex(), kMenu);
  EXPECT_EQ(log.count("Escena 0: menu"), 1U) << logText(log);
}

// A figure slid across the targets of a screen, resting a moment on each, leaves
// no percentage under any of them; nor does one that filled a target that keeps
// its screen (the explanation, a badge), once it is taken away.
struct Passing {
  const char* name;
  int scene;
  std::vector<const char*> targets;
  // Rested on until full, then taken away: a target that does not change the screen.
  const char* filled;
  // Hints a target shows while it fills, gone with the figure too.
  std::vector<const char*> hints = {};
};

class LabelsGoWithTheFigure : public ChildView, public ::testing::WithParamInterface<Passing> {};

TEST_P(LabelsGoWithTheFigure, OverEveryTargetOfTheScreen) {
  const Passing& c = GetParam();
  engine->settings().set(keys::DineroUsuario, 0);
  engine->loadSceneNow(c.scene);
  frames(1);
  const auto label = [&](const std::string& target) { return text(target + "/Porcentaje"); };
  std::string before;
  for (const char* target : c.targets) {
    restFigureOn(target, 1);
    frames(kFramesPerSecond / 3);
    EXPECT_THAT(label(target), ::testing::EndsWith("%")) << target << " did not fill";
    if (!before.empty()) {
      EXPECT_EQ(label(before), "") << before << " kept its label after the figure went on";
    }
    before = target;
  }
  // The last target is still filling: its hints are up.
  for (const char* hint : c.hints) EXPECT_TRUE(shown(hint)) << hint << " not shown while the figure rests";
  liftFigure(1);
  frames(2);
  EXPECT_EQ(label(before), "") << before << " kept its label after the figure was lifted";
  for (const char* hint : c.hints) EXPECT_FALSE(shown(hint)) << hint << " stayed after the figure was lifted";
  EXPECT_EQ(engine->sceneIndex(), c.scene);
  if (c.filled == nullptr) return;
  restFigureOn(c.filled, 2);
  frames(kDwellFrames);
  ASSERT_GE(object(std::string(c.filled) + "/Barra").getComponent<engine::Image>()->fill(), 1.0F) << c.filled;
  liftFigure(2);
  frames(2);
  EXPECT_EQ(label(c.filled), "") << c.filled << " kept its label after the figure was lifted";
}

INSTANTIATE_TEST_SUITE_P(
    Screens, LabelsGoWithTheFigure,
    ::testing::Values(
        Passing{"Menu", kMenu, {"Jugar", "Avatar", "Tienda", "Explicacion"}, "Explicacion", {"Explicacion/Escucha"}},
        Passing{"Map", kMap, {"Niveles/BotonNivel", "Menu"}, nullptr},
        Passing{"AvatarScreen", kAvatarScreen, {"Huecos/Hueco1", "Huecos/Hueco2", "Menu"}, "Huecos/Hueco3"},
        Passing{"Store", kStore, {"Productos/TarjetaProducto/Comprar", "Menu"}, "Productos/TarjetaProducto/Comprar"}),
    CaseName());

class ChildStore : public ChildView {
 protected:
  void openStore(int money) {
    engine->settings().set(keys::DineroUsuario, money);
    engine->loadSceneNow(kStore);
    frames(1);
  }
  engine::SceneObject& card(std::size_t n) { return *object("Productos").children().at(n); }
  std::string buyPath(std::size_t n) { return "Productos/" + card(n).name() + "/" + card(n).child(0)->name(); }
  bool useCard(std::size_t n, int figure) {
    engine::SceneObject& control = *card(n).child(0);
    restFigureOn(control, figure);
    const std::size_t before = speaker.requests().size();
    const bool answered = runUntil([&] { return speaker.requests().size() > before; }, kDwellFrames);
    liftFigure(figure);
    frames(2);
    return answered;
  }
  std::int64_t price(int id) { return db("SELECT Precio FROM ProductosTienda WHERE id = " + std::to_string(id)); }
  std::int64_t bought(int id) {
    return db("SELECT EstadoProducto FROM ProductosTienda WHERE id = " + std::to_string(id));
  }
};

TEST_F(ChildStore, APurchaseThatCannotBeSavedKeepsTheMoney) {
  openStore(1000);
  {
    engine::sqlite::Connection c(databaseCopy(), engine::sqlite::OpenMode::ReadWrite);
    c.exec(
        "CREATE TRIGGER no_se_guarda BEFORE UPDATE ON ProductosTienda BEGIN SELECT RAISE(ABORT, 'disco lleno'); END");
  }
  ASSERT_TRUE(useCard(0, 1));
  EXPECT_EQ(stored(keys::DineroUsuario), 1000) << "the money went with a purchase that was not saved";
  EXPECT_EQ(bought(1), 0);
  EXPECT_EQ(spokenLast(), "No se pudo guardar la compra. Tus monedas siguen ahí.");
  EXPECT_EQ(text("Mensaje"), "\u2718 " + spokenLast()) << "a failure is shown as one";
  EXPECT_EQ(card(0).child(0)->name(), "Comprar");
  {
    engine::sqlite::Connection c(databaseCopy(), engine::sqlite::OpenMode::ReadWrite);
    c.exec("DROP TRIGGER no_se_guarda");
  }
  ASSERT_TRUE(useCard(0, 1));
  EXPECT_EQ(stored(keys::DineroUsuario), 1000 - price(1));
  EXPECT_EQ(bought(1), 1);
}

TEST_F(ChildStore, EveryUseIsAnsweredInWordsAndAloud) {
  openStore(static_cast<int>(0));
  const std::int64_t first = price(1);
  ASSERT_TRUE(useCard(0, 1));
  EXPECT_EQ(spokenLast(), "Aún no. Te faltan " + std::to_string(first) + " monedas");
  EXPECT_EQ(text("Mensaje"), "\u2718 " + spokenLast());
  EXPECT_EQ(bought(1), 0);

  engine->settings().set(keys::DineroUsuario, static_cast<int>(first));
  ASSERT_TRUE(useCard(0, 1));
  EXPECT_EQ(text("Mensaje"), "\u2714 ¡Ya es tuyo!");
  EXPECT_EQ(spokenLast(), "¡Ya es tuyo!") << "the sign is shown, not said";
  EXPECT_EQ(stored(keys::DineroUsuario), 0);
  EXPECT_EQ(text("Dinero/Valor"), "0");
  draw("tienda-compra");

  ASSERT_TRUE(useCard(0, 1));
  EXPECT_EQ(text("Mensaje"), "\u2714 ¡Ahora usas este avatar!");
  EXPECT_EQ(stored(keys::idAvatar), 0);

  // The menu's avatar target shows the avatar in use.
  engine->settings().set(keys::idAvatar, 2);
  engine->loadSceneNow(kMenu);
  frames(1);
  EXPECT_EQ(object("Avatar/Icono").getComponent<engine::Image>()->picture.name, "avatar-3");
}

// A refusal looks and sounds like one: a warm colour and a cross, spoken as a
// "not yet"; the ring under the button claims no "¡Listo!", while the figure
// stays or after it has gone. A purchase that goes through is green with a tick.
TEST_F(ChildStore, ARefusedPurchaseLooksAndSoundsLikeARefusal) {
  const int money = 10;
  openStore(money);
  const std::int64_t first = price(1);
  ASSERT_GT(first, money);
  const std::string ring = buyPath(0) + "/Porcentaje";
  restFigureOn(*card(0).child(0), 1);
  ASSERT_TRUE(runUntil([&] { return !speaker.requests().empty(); }, kDwellFrames));
  const std::string refusal = "Aún no. Te faltan " + std::to_string(first - money) + " monedas";
  EXPECT_EQ(spokenLast(), refusal);
  EXPECT_EQ(text("Mensaje"), "\u2718 " + refusal);
  EXPECT_EQ(text(ring), "") << "a refused purchase was marked done";
  frames(kFramesPerSecond);
  EXPECT_EQ(text(ring), "") << "the figure still resting";
  EXPECT_EQ(speaker.requests().size(), 1U) << "a figure left resting is answered once";
  const engine::Color refused = object("Mensaje").getComponent<engine::Text>()->color;
  EXPECT_GT(refused.r, 150);
  EXPECT_GT(refused.r, refused.g + 60) << "a refusal is warm";
  EXPECT_GT(refused.r, refused.b + 100);
  draw("tienda-sin-monedas");
  // The cross is drawn in the warm colour, left of the words' centre.
  const engine::Rect m = object("Mensaje").worldRect();
  engine::Renderer& picture = draw();
  int warm = 0;
  for (int x = static_cast<int>(m.left); x < static_cast<int>((m.left + m.right) / 2); ++x) {
    for (int y = static_cast<int>(engine::Engine::kCanvasHeight - m.top);
         y < static_cast<int>(engine::Engine::kCanvasHeight - m.bottom); ++y) {
      const engine::Color c = picture.pixel(x, y);
      warm += c.r > 150 && c.r > c.g + 60 && c.r > c.b + 80 ? 1 : 0;
    }
  }
  EXPECT_GT(warm, 50) << "no warm words on the store";
  liftFigure(1);
  frames(2);
  EXPECT_EQ(text(ring), "");
  EXPECT_EQ(card(0).child(0)->name(), "Comprar");

  engine->settings().set(keys::DineroUsuario, static_cast<int>(first));
  ASSERT_TRUE(useCard(0, 1));
  EXPECT_EQ(text("Mensaje"), "\u2714 ¡Ya es tuyo!");
  const engine::Color done = object("Mensaje").getComponent<engine::Text>()->color;
  EXPECT_GT(done.g, done.r + 40) << "a purchase is green";
  EXPECT_NE(done, refused);
}

// A classroom that chose the Latin-American voice hears the store's answers in it too.
TEST_F(ChildStore, TheAnswersAreSpokenInTheClassroomsVoice) {
  struct ClassroomVoice {
    ClassroomVoice() { speech::setGameCulture("es-419"); }
    ~ClassroomVoice() { speech::setGameCulture("es"); }
  } voice;
  openStore(static_cast<int>(0));
  speaker.clear();
  ASSERT_TRUE(useCard(0, 1));
  const auto queries = speaker.voiceQueries();
  ASSERT_FALSE(queries.empty());
  for (const auto& q : queries) EXPECT_EQ(q.culture, "es-419");
}

TEST_F(ChildView, AGreyMedalTellsHowItIsWon) {
  engine->loadSceneNow(kAvatarScreen);
  frames(1);
  ASSERT_FALSE(shown("Medallas/Medalla2"));
  ASSERT_TRUE(shown("Huecos/Hueco2"));
  restFigureOn("Huecos/Hueco2", 1);
  ASSERT_TRUE(runUntil([&] { return text("Descripcion").find("Buen ritmo") != std::string::npos; }, kDwellFrames));
  EXPECT_EQ(text("Descripcion"), "Medalla: Buen ritmo\nSe gana al responder tres preguntas.");
  liftFigures();
  frames(2);
  draw("avatar-medalla-gris");
}

TEST_F(ChildView, AFigureTurnsWithItsMarker) {
  engine->loadSceneNow(kMenu);
  restFigureAt({300, 300}, 4);
  frames(2);
  turnFigure(4, static_cast<float>(M_PI / 2));
  frames(2);
  const float degrees = std::abs(object("4").worldRotation().zDegrees());
  EXPECT_NEAR(degrees, 90.0F, 1.0F) << "the figure's picture did not turn with its marker";
}

TEST_F(ChildView, TheBoxOfFiguresUnderTheQuestionIsWhereFiguresArePickedUp) {
  startExercise(1);
  ASSERT_TRUE(shown("CajaFiguras"));
  sim::VirtualTable table([] { return 0; }, [] { return std::uint64_t{0}; }, true);
  table.setPictureSource([this](engine::Vec2 p) { return sim::figurePictureAt(scene(), p); });
  for (int n : {1, 5, 9}) {
    const engine::Vec3 at = object("CajaFiguras/Figura" + std::to_string(n)).worldPosition();
    ASSERT_TRUE(table.pointerDown({at.x, at.y})) << "figure " << n << " could not be picked up from the box";
    table.pointerMove({640, 330});
    table.pointerUp({640, 330});
    EXPECT_TRUE(table.tracker().isDown(n)) << "figure " << n;
  }
  // Between the pictures, and with the box hidden, there is nothing to pick up.
  object("CajaFiguras").setShown(false);
  const engine::Vec3 at = object("CajaFiguras/Figura2").worldPosition();
  EXPECT_FALSE(sim::figurePictureAt(scene(), {at.x, at.y}).has_value());
}

TEST_F(ChildView, TheExplanationIsShownInWordsOnlyWhileItIsSpoken) {
  engine->loadSceneNow(kMenu);
  frames(1);
  EXPECT_EQ(text("TextoExplicacion"), "") << "words on the menu before anything was said";
  restFigureOn("Explicacion", 1);
  ASSERT_TRUE(runUntil([&] { return !text("TextoExplicacion").empty(); }, kDwellFrames));
  EXPECT_NE(spokenLast().find("dónde"), std::string::npos) << "the voice is given the accent: " << spokenLast();
  EXPECT_EQ(text("TextoExplicacion"), spokenLast());
  draw("menu-explicacion");
  liftFigures();
  // The recording speaker estimates one second: the words are up while it lasts...
  frames(kFramesPerSecond - 5);
  EXPECT_EQ(text("TextoExplicacion"), spokenLast()) << "the words went while they were being said";
  // ...and gone a little after, the figure long away.
  frames(kFramesPerSecond + 10);
  EXPECT_EQ(text("TextoExplicacion"), "");
  EXPECT_EQ(text("Explicacion/Porcentaje"), "") << "the target's label stayed after the figure";
  frames(10 * kFramesPerSecond);
  EXPECT_EQ(text("TextoExplicacion"), "");
}

// The menu's words never run into another label: the explanation's box touches
// no other text's box (the reset panel, shown alone over the menu, aside).
TEST_F(ChildView, TheExplanationMeetsNoOtherLabelOfTheMenu) {
  engine->loadSceneNow(kMenu);
  frames(1);
  const engine::SceneObject& explanation = object("TextoExplicacion");
  const engine::Rect box = explanation.worldRect();
  const engine::SceneObject* panel = &object("PanelReinicio");
  const auto underPanel = [panel](const engine::SceneObject& o) {
    for (const engine::SceneObject* p = &o; p != nullptr; p = p->parent()) {
      if (p == panel) return true;
    }
    return false;
  };
  int checked = 0;
  scene().forEachObject([&](engine::SceneObject& o) {
    if (&o == &explanation || o.getComponent<engine::Text>() == nullptr || underPanel(o)) return;
    const engine::Rect r = o.worldRect();
    const bool apart = r.right <= box.left || r.left >= box.right || r.top <= box.bottom || r.bottom >= box.top;
    EXPECT_TRUE(apart) << o.name() << " under " << (o.parent() != nullptr ? o.parent()->name() : "the scene") << " ("
                       << r.left << ".." << r.right << ", " << r.bottom << ".." << r.top << ") meets the explanation ("
                       << box.left << ".." << box.right << ", " << box.bottom << ".." << box.top << ")";
    ++checked;
  });
  EXPECT_GT(checked, 5);
  // The reset button itself, which has no text of its own.
  const engine::Rect reset = object("Reiniciar").worldRect();
  EXPECT_LE(box.right, reset.left);
}

}  // namespace
}  // namespace mesarion::testing
