// The exercise screen as a child at the table meets it, on the real scene, art
// and packaged database, with the figures moved by TUIO frames: nothing is judged
// before the question, one figure at a time, the end panel's stars of this play,
// and the control that says the question again. Pictures are read off the
// off-screen drawing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "data/PlayerKeys.h"
#include "engine/sdl/Renderer.h"
#include "store/Sqlite.h"
#include "game/GameController.h"
#include "sim/VirtualTable.h"
#include "TableFixture.h"

namespace mesarion::testing {
namespace {

namespace keys = data::keys;

class ExerciseScreen : public TableFixture {
 protected:
  game::GameController& gc() { return *game::GameController::instance; }
  // Opens level `level`; on a later run it waits until the figures are out.
  void open(int level, bool firstRun = false) {
    if (!firstRun) engine->settings().set(keys::PrimerIngreso, 1);
    engine->settings().set(keys::nivelActividad, level);
    engine->loadSceneNow(kExercise);
    if (firstRun) return;
    ASSERT_TRUE(runUntil([&] { return shown("CajaFiguras"); }, kQuestionFrames)) << logText(log);
    answer = gc().Respuesta;
    wrong = answer % 9 + 1;
    other = wrong % 9 + 1;
  }
  // No badge is left to give, so that only the end panel follows an answer.
  void earnEveryBadge() {
    engine->settings().set(keys::numeroActividades, 4);
    engine::sqlite::Connection c(databaseCopy(), engine::sqlite::OpenMode::ReadWrite);
    c.exec("UPDATE RewardsUser SET Estado = 1");
  }
  // A figure rests in the circle until it has been judged, then is lifted.
  ::testing::AssertionResult judge(int figure) {
    const std::int64_t before = db("SELECT count(*) FROM Respuestas");
    restFigureOn("Circulo", figure);
    const bool judged = runUntil([&] { return db("SELECT count(*) FROM Respuestas") > before; }, kAnswerFrames);
    liftFigure(figure);
    frame();
    if (judged) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "figure " << figure << " was not judged; log:\n" << logText(log);
  }
  // Wrong figures, then the right one unless the hearts run out; the end panel is up after.
  void play(int wrongs) {
    for (int i = 0; i < wrongs; ++i) ASSERT_TRUE(judge(wrong));
    if (wrongs < 3) {
      ASSERT_TRUE(judge(answer));
    }
    ASSERT_TRUE(runUntil([&] { return shown("PanelFinal"); }, kAnswerFrames));
  }
  // Whether the star slot is drawn as an earned (gold) star.
  bool goldStar(const std::string& path) {
    const engine::Vec3 p = object(path).worldPosition();
    const engine::Color c = draw().pixel(static_cast<int>(p.x), static_cast<int>(engine::Engine::kCanvasHeight - p.y));
    return c.r > 200 && c.b < 120;
  }
  engine::Renderer& draw(const char* picture = nullptr) {
    if (!renderer_) renderer_ = std::make_unique<engine::Renderer>(MESARION_BUILD_ASSETS, engine::Renderer::Options{});
    renderer_->drawScene(scene());
    if (const char* dir = std::getenv("MESARION_WRITE_SCREENSHOTS"); dir != nullptr && picture != nullptr) {
      renderer_->savePng(std::filesystem::path(dir) / (std::string(picture) + ".png"));
    }
    return *renderer_;
  }

  int answer = 0;
  int wrong = 0;
  int other = 0;

 private:
  std::unique_ptr<engine::Renderer> renderer_;
};

// On a first run the instruction is spoken before the question is read: the dog's
// four legs put down then are not judged against nothing, and are judged right
// once the question has been asked.
TEST_F(ExerciseScreen, AFigurePutDownDuringTheFirstRunsInstructionWaitsForTheQuestion) {
  open(1, true);
  frames(10);
  ASSERT_TRUE(speaker.spokenTexts().size() == 1U) << "the instruction is spoken first";
  restFigureOn("Circulo", 4);
  // The recording speaker estimates 1 s: the question comes 1.2 s after the start.
  frames(60);
  ASSERT_TRUE(gc().Pregunta.empty()) << "the question came during the instruction";
  EXPECT_EQ(gc().guardarIntentos, 3);
  EXPECT_EQ(db("SELECT count(*) FROM Respuestas"), 0);
  EXPECT_FALSE(shown("PanelMedalla"));

  ASSERT_TRUE(runUntil([&] { return db("SELECT count(*) FROM Respuestas") > 0; }, kQuestionFrames + kAnswerFrames));
  EXPECT_EQ(gc().Pregunta, "¿Cuántas patas tiene un perro?");
  EXPECT_EQ(gc().guardarIntentos, 3) << "the right figure lost a heart";
  EXPECT_EQ(dbText("SELECT Pregunta FROM Respuestas"), "¿Cuántas patas tiene un perro?");
  EXPECT_EQ(db("SELECT Correcta FROM Respuestas"), 1);
  EXPECT_EQ(db("SELECT count(*) FROM Respuestas WHERE Pregunta = ''"), 0);
  EXPECT_TRUE(gc().siguiente());
}

// The end panel after each kind of replay shows this play's stars; the level keeps its best.
TEST_F(ExerciseScreen, AfterAThreeStarWinAOneStarReplayShowsOneStarAndKeepsTheThree) {
  open(1);
  earnEveryBadge();
  play(0);
  EXPECT_TRUE(goldStar("PanelFinal/Estrella1") && goldStar("PanelFinal/Estrella2") && goldStar("PanelFinal/Estrella3"));
  ASSERT_TRUE(use("PanelFinal/Repetir", other, [&] { return !shown("PanelFinal"); }));
  play(2);
  EXPECT_TRUE(goldStar("PanelFinal/Estrella1"));
  EXPECT_FALSE(goldStar("PanelFinal/Estrella2")) << "the earlier play's star";
  EXPECT_FALSE(goldStar("PanelFinal/Estrella3")) << "the earlier play's star";
  EXPECT_EQ(object("PanelFinal/Copa").getComponent<engine::Image>()->picture.name, "copa-1");
  EXPECT_EQ(level(1, "Estrellas"), 3);
  EXPECT_EQ(level(1, "Record"), 150);
  EXPECT_EQ(stored(keys::DineroUsuario), 150 + 50) << "each win pays";

  // A lost replay shows no star and leaves the level as it was.
  ASSERT_TRUE(use("PanelFinal/Repetir", other, [&] { return !shown("PanelFinal"); }));
  play(3);
  for (const char* star : {"PanelFinal/Estrella1", "PanelFinal/Estrella2", "PanelFinal/Estrella3"}) {
    EXPECT_FALSE(goldStar(star)) << star;
  }
  EXPECT_EQ(level(1, "Estrellas"), 3);
  EXPECT_EQ(level(1, "Record"), 150);
}

// Two figures in the circle: nothing is judged, and the child hears and reads why.
TEST_F(ExerciseScreen, TwoFiguresInTheCircleAreToldToLeaveOne) {
  open(1);
  const engine::Vec3 c = object("Circulo").worldPosition();
  restFigureAt({c.x - 65, c.y}, wrong);
  restFigureAt({c.x + 65, c.y}, answer);
  speaker.clear();
  frames(kAnswerFrames);
  EXPECT_EQ(db("SELECT count(*) FROM Respuestas"), 0);
  EXPECT_EQ(text("Circulo/Indicacion"), "Pon solo una figura");
  ASSERT_EQ(speaker.spokenTexts().size(), 1U);
  EXPECT_EQ(speaker.spokenTexts()[0], "Pon solo una figura");
  draw("ejercicio-dos-figuras");

  liftFigure(wrong);
  ASSERT_TRUE(runUntil([&] { return db("SELECT count(*) FROM Respuestas") > 0; }, kAnswerFrames));
  EXPECT_EQ(db("SELECT Figura FROM Respuestas"), answer) << "the figure left in the circle is the one judged";
}

// A figure standing in the circle's place since the screen before is no answer
// until it is put down again, and the screen says so.
TEST_F(ExerciseScreen, AFigureCarriedIntoTheCircleIsAskedToBePutBack) {
  engine->settings().set(keys::PrimerIngreso, 1);
  engine->settings().set(keys::nivelActividad, 1);
  engine->loadSceneNow(kMap);
  restFigureAt({640, 330}, 4);
  frames(5);
  engine->loadSceneNow(kExercise);
  ASSERT_TRUE(runUntil([&] { return shown("CajaFiguras"); }, kQuestionFrames));
  frames(kAnswerFrames);
  EXPECT_EQ(db("SELECT count(*) FROM Respuestas"), 0);
  EXPECT_EQ(text("Circulo/Indicacion"), "Levanta tu figura y vuelve a ponerla");

  liftFigure(4);
  frames(2);
  EXPECT_EQ(text("Circulo/Indicacion"), "Deja tu figura dentro del círculo");
  ASSERT_TRUE(judge(4));
  EXPECT_TRUE(gc().siguiente());
}

// The control that says the question again: big, reached by a resting figure,
// clear of everything else on the screen and of the virtual table's tray.
TEST_F(ExerciseScreen, TheRepeatControlSpeaksTheQuestionAgain) {
  open(1);
  const engine::Rect control = object("Escuchar").worldRect();
  EXPECT_GE(control.right - control.left, 120.0F) << "a big target";
  for (const char* path : {"Circulo", "Circulo/Indicacion", "Corazones/Corazon1", "Corazones/Corazon2",
                           "Corazones/Corazon3", "Pausa", "Pregunta", "Puntos", "CajaFiguras"}) {
    EXPECT_FALSE(control.overlaps(object(path).worldRect())) << "the control overlaps " << path;
  }
  EXPECT_LT(control.right, engine::Engine::kCanvasWidth - sim::VirtualTable::kTrayWidth);

  speaker.clear();
  ASSERT_TRUE(use("Escuchar", other, [&] { return !speaker.spokenTexts().empty(); }));
  ASSERT_EQ(speaker.spokenTexts().size(), 1U);
  EXPECT_EQ(speaker.spokenTexts()[0], "¿Cuántas patas tiene un perro?");
  EXPECT_EQ(db("SELECT count(*) FROM Respuestas"), 0) << "the figure on the control is no answer";
}

}  // namespace
}  // namespace mesarion::testing
