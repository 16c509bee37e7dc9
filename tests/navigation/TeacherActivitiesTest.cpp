// A teacher's questions in two activities, played on the real scenes with a figure.
#include <gtest/gtest.h>

#include <string>

#include "data/PlayerKeys.h"
#include "data/QuestionBank.h"
#include "engine/Scene.h"
#include "game/GameController.h"
#include "TableFixture.h"

namespace mesarion::testing {
namespace {

class TeacherActivities : public TableFixture {
 protected:
  TeacherActivities() {
    makeDatabase(databaseCopy(), Content::Shipped);
    engine::sqlite::Connection db(databaseCopy(), engine::sqlite::OpenMode::ReadWrite);
    const auto parsed = data::parseQuestions(
        "actividad,nivel,pregunta,respuesta\n"
        "1,1,¿Cuántos ojos tienes?,2\n1,2,¿Cuántas narices tienes?,1\n"
        "2,1,¿Cuántas alas tiene un pájaro?,2\n2,2,¿Cuántas patas tiene una mesa?,4\n2,3,¿Cuánto es dos más uno?,3\n");
    data::replaceQuestions(db, parsed.questions, 1);
  }
  std::size_t levelButtons() { return object("Niveles").childCount(); }
};

TEST_F(TeacherActivities, TheMapTurnsToTheSecondActivityAndItsFirstLevelAsksItsQuestion) {
  engine->loadSceneNow(kMap);
  EXPECT_EQ(levelButtons(), 2U);
  ASSERT_TRUE(shown("OtraActividad"));
  EXPECT_EQ(text("OtraActividad/Actividad"), "Actividad 1");

  frames(1);
  restFigureOn("OtraActividad");
  ASSERT_TRUE(runUntil([&] { return engine->settings().get(data::keys::ActividadMapa) == 2; }, kDwellFrames));
  liftFigures();
  frames(2);
  ASSERT_EQ(engine->sceneIndex(), kMap);
  ASSERT_EQ(levelButtons(), 3U);
  EXPECT_EQ(text("OtraActividad/Actividad"), "Actividad 2");
  // Counted from 1 within the activity, though stored after activity 1's two.
  EXPECT_EQ(text("Niveles/BotonNivel/Numero"), "1");

  engine->settings().set(data::keys::PrimerIngreso, 1);
  restFigureOn(*object("Niveles").child(0));
  ASSERT_TRUE(waitForScene(kExercise, kDwellFrames));
  EXPECT_EQ(engine->settings().get(data::keys::nivelActividad), 3);
  ASSERT_TRUE(runUntil(
      [&] { return game::GameController::instance != nullptr && !game::GameController::instance->Pregunta.empty(); },
      kQuestionFrames));
  EXPECT_EQ(game::GameController::instance->Pregunta, "¿Cuántas alas tiene un pájaro?");
}

TEST_F(TeacherActivities, WithASingleActivityTheTurnTargetIsHidden) {
  engine::sqlite::Connection db(databaseCopy(), engine::sqlite::OpenMode::ReadWrite);
  data::replaceQuestions(db, data::parseQuestions("actividad,nivel,pregunta,respuesta\n1,1,Uno,1\n").questions, 2);
  engine->loadSceneNow(kMap);
  EXPECT_FALSE(shown("OtraActividad"));
  EXPECT_EQ(levelButtons(), 1U);
}

}  // namespace
}  // namespace mesarion::testing
