// The year's path at the table, by TUIO frames on the real scenes: the menu, the
// activity choice, a picture question of the counting activity missed once and
// then won, and the question asked again from the review list.
#include <gtest/gtest.h>

#include <string>

#include "data/PlayerKeys.h"
#include "engine/Scene.h"
#include "game/GameController.h"
#include "TableFixture.h"

namespace mesarion::testing {
namespace {

namespace keys = data::keys;

class ReviewPath : public TableFixture {
 protected:
  game::GameController& controller() { return *game::GameController::instance; }
  ::testing::AssertionResult questionAsked() {
    if (runUntil([&] { return shown("CajaFiguras"); }, kQuestionFrames)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the figures never appeared; log:\n" << logText(log);
  }
  // A figure in the circle until the answer has been judged and told; any badge closed.
  void answer(int figure) {
    const int before = static_cast<int>(db("SELECT count(*) FROM Respuestas"));
    restFigureOn("Circulo", figure);
    ASSERT_TRUE(runUntil([&] { return db("SELECT count(*) FROM Respuestas") > before; }, kAnswerFrames))
        << "figure " << figure << " was not judged; log:\n"
        << logText(log);
    liftFigures();
    frames(2 * kFramesPerSecond);
    if (shown("PanelMedalla")) ASSERT_TRUE(click("PanelMedalla/Cerrar"));
    frames(1);
  }
  void choose(engine::SceneObject& target, int scene) {
    frames(1);
    restFigureOn(target);
    ASSERT_TRUE(waitForScene(scene, kDwellFrames));
    liftFigures();
    frames(1);
  }
};

TEST_F(ReviewPath, AQuestionMissedAtTheFirstTryComesBackFromTheActivityChoice) {
  engine->settings().set(keys::PrimerIngreso, 1);
  engine->loadSceneNow(kMenu);
  {
    SCOPED_TRACE("menu -> activity choice -> Contar -> its level 1");
    choose(object("Jugar"), kChoice);
    EXPECT_FALSE(shown("Repaso")) << "nothing to review yet";
    engine::SceneObject& contar = *object("Actividades").child(1);
    ASSERT_EQ(contar.child(3)->getComponent<engine::Text>()->text(), "Contar");
    EXPECT_EQ(contar.child(0)->getComponent<engine::Image>()->picture.name, "signo-manzana");
    choose(contar, kMap);
    EXPECT_EQ(text("Actividad"), "Contar");
    EXPECT_EQ(text("Niveles/BotonNivel/Numero"), "1");
    choose(*object("Niveles").child(0), kExercise);
  }
  const std::string question = "¿Cuántas manzanas hay?";
  {
    SCOPED_TRACE("a miss, then the right count");
    ASSERT_TRUE(questionAsked());
    EXPECT_EQ(controller().Pregunta, question);
    EXPECT_EQ(text("Pregunta"), question);
    const int right = controller().Respuesta;
    answer(right % 9 + 1);
    EXPECT_EQ(db("SELECT count(*) FROM Repaso"), 1) << "a miss at the first try joins the list";
    EXPECT_EQ(dbText("SELECT Dibujo FROM Repaso"), "manzana:2");
    answer(right);
    EXPECT_EQ(db("SELECT count(*) FROM Repaso"), 1) << "a right second try is no first try";
    EXPECT_EQ(db("SELECT Estrellas FROM Niveles WHERE Actividad = 2 ORDER BY Nivel LIMIT 1"), 2);
    EXPECT_EQ(stored(keys::DineroUsuario), 100);
  }
  const std::int64_t levelsOpen = db("SELECT count(*) FROM Niveles WHERE Estado <> 0");
  const std::int64_t stars = db("SELECT sum(Estrellas) FROM Niveles");
  {
    SCOPED_TRACE("by the map and the menu to the activity choice, which now offers the review");
    ASSERT_TRUE(shown("PanelFinal"));
    ASSERT_TRUE(click("PanelFinal/Mapa"));
    ASSERT_TRUE(waitForScene(kMap, 2));
    frames(1);
    ASSERT_TRUE(click("Inicio"));
    ASSERT_TRUE(waitForScene(kMenu, 2));
    choose(object("Jugar"), kChoice);
    ASSERT_TRUE(shown("Repaso"));
    EXPECT_EQ(text("Repaso/Cuenta"), "1 pregunta");
    choose(object("Repaso"), kExercise);
  }
  {
    SCOPED_TRACE("the review asks the missed question; a right answer pays and unlocks nothing");
    ASSERT_TRUE(questionAsked());
    EXPECT_EQ(controller().Pregunta, question);
    EXPECT_EQ(controller().guardarIntentos, 3) << "hearts as in a level";
    answer(controller().Respuesta);
    EXPECT_EQ(stored(keys::DineroUsuario), 250) << "money as in a level";
    EXPECT_EQ(db("SELECT count(*) FROM Niveles WHERE Estado <> 0"), levelsOpen);
    EXPECT_EQ(db("SELECT sum(Estrellas) FROM Niveles"), stars);
    EXPECT_EQ(db("SELECT DiasBien FROM Repaso"), 1) << "one day right; it waits for another";
    EXPECT_EQ(db("SELECT count(*) FROM Respuestas WHERE Actividad = 2 AND Nivel = 0"), 1)
        << "the review's answer is recorded under its activity, outside the levels";
    ASSERT_TRUE(shown("PanelFinal"));
    EXPECT_EQ(text("PanelFinal/Mensaje"), "¡Felicidades, lo has logrado!");
  }
  {
    SCOPED_TRACE("after the review's last question, the activity choice");
    ASSERT_TRUE(click("PanelFinal/Siguiente"));
    ASSERT_TRUE(waitForScene(kChoice, 2));
    frames(1);
    EXPECT_TRUE(shown("Repaso")) << "it comes back on another day";
  }
}

// A level chosen on the map after a review is played as a level again.
TEST_F(ReviewPath, ALevelOfTheMapAfterAReviewIsALevel) {
  engine->settings().set(keys::PrimerIngreso, 1);
  engine->settings().set(keys::Repaso, 1);
  engine->loadSceneNow(kMap);
  choose(*object("Niveles").child(0), kExercise);
  EXPECT_EQ(stored(keys::Repaso), 0);
  ASSERT_TRUE(questionAsked());
  EXPECT_EQ(controller().Pregunta, dbText("SELECT Pregunta FROM TablaActividades WHERE NivelActividad = 1"));
}

}  // namespace
}  // namespace mesarion::testing
