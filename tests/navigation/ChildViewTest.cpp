// What a child sees and hears, on the real scenes, art and packaged database:
// the colour and sign of an answer, the way on after the last level, the store's
// answers, one panel at a time, the reset's countdown. Pictures are read off the
// off-screen drawing. With MESARION_WRITE_SCREENSHOTS set to a folder, the
// moments the tests reach are also saved there as PNG (scripts/screenshots.sh).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/PlayerKeys.h"
#include "engine/Renderer.h"
#include "engine/Sqlite.h"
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

TEST_F(ChildView, TheResetCountdownStopsAtZero) {
  engine->loadSceneNow(kReset);
  frames(1);
  EXPECT_EQ(text("Panel/Tiempo"), "10");
  frames(15 * kFramesPerSecond);
  EXPECT_EQ(text("Panel/Tiempo"), "0");
}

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
    c.exec("CREATE TRIGGER no_se_guarda BEFORE UPDATE ON ProductosTienda BEGIN SELECT RAISE(ABORT, 'disco lleno'); END");
  }
  ASSERT_TRUE(useCard(0, 1));
  EXPECT_EQ(stored(keys::DineroUsuario), 1000) << "the money went with a purchase that was not saved";
  EXPECT_EQ(bought(1), 0);
  EXPECT_EQ(text("Mensaje"), "No se pudo guardar la compra. Tus monedas siguen ahí.");
  EXPECT_EQ(spokenLast(), text("Mensaje"));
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
  EXPECT_EQ(text("Mensaje"), "Te faltan " + std::to_string(first) + " monedas");
  EXPECT_EQ(spokenLast(), text("Mensaje"));
  EXPECT_EQ(bought(1), 0);

  engine->settings().set(keys::DineroUsuario, static_cast<int>(first));
  ASSERT_TRUE(useCard(0, 1));
  EXPECT_EQ(text("Mensaje"), "¡Ya es tuyo!");
  EXPECT_EQ(spokenLast(), "¡Ya es tuyo!");
  EXPECT_EQ(stored(keys::DineroUsuario), 0);
  EXPECT_EQ(text("Dinero/Valor"), "0");
  draw("tienda-compra");

  ASSERT_TRUE(useCard(0, 1));
  EXPECT_EQ(text("Mensaje"), "¡Ahora usas este avatar!");
  EXPECT_EQ(stored(keys::idAvatar), 0);

  // The menu's avatar target shows the avatar in use.
  engine->settings().set(keys::idAvatar, 2);
  engine->loadSceneNow(kMenu);
  frames(1);
  EXPECT_EQ(object("Avatar/Icono").getComponent<engine::Image>()->picture.name, "avatar-3");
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
  object("CajaFiguras").setActive(false);
  const engine::Vec3 at = object("CajaFiguras/Figura2").worldPosition();
  EXPECT_FALSE(sim::figurePictureAt(scene(), {at.x, at.y}).has_value());
}

TEST_F(ChildView, TheExplanationIsShownInWordsWhileItIsSpoken) {
  engine->loadSceneNow(kMenu);
  frames(1);
  restFigureOn("Explicacion", 1);
  ASSERT_TRUE(runUntil([&] { return !text("TextoExplicacion").empty(); }, kDwellFrames));
  EXPECT_NE(spokenLast().find("interactúa"), std::string::npos) << "the voice is given the accent: " << spokenLast();
  EXPECT_EQ(text("TextoExplicacion"), spokenLast());
  draw("menu-explicacion");
  liftFigures();
  // The recording speaker estimates one second; the words stay two more.
  frames(4 * kFramesPerSecond);
  EXPECT_EQ(text("TextoExplicacion"), "");
}

}  // namespace
}  // namespace mesarion::testing
