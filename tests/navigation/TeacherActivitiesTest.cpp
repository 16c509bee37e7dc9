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
  // The copy gets its five questions before a test loads the map: two levels in activity 1 and
  // three in activity 2. The counts differ, so the number of level buttons alone tells which
  // activity the map is showing.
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

TEST_F(TeacherActivities, TheChoiceShowsEachActivityAndTheSecondsFirstLevelAsksItsQuestion) {
  engine->loadSceneNow(kChoice);
  ASSERT_EQ(object("Actividades").childCount(), 2U);
  // Imported without names, they are called by their numbers, never by the packaged activities'.
  EXPECT_EQ(object("Actividades").child(0)->child(3)->getComponent<engine::Text>()->text(), "Actividad 1");
  EXPECT_EQ(object("Actividades").child(1)->child(3)->getComponent<engine::Text>()->text(), "Actividad 2");
  EXPECT_FALSE(shown("MasActividades"));

  frames(1);
  restFigureOn(*object("Actividades").child(1));
  ASSERT_TRUE(waitForScene(kMap, kDwellFrames));
  EXPECT_EQ(engine->settings().get(data::keys::ActividadMapa), 2);
  liftFigures();
  frames(2);
  ASSERT_EQ(levelButtons(), 3U);
  EXPECT_EQ(text("Actividad"), "Actividad 2");
  // Counted from 1 within the activity, though stored after activity 1's two.
  EXPECT_EQ(text("Niveles/BotonNivel/Numero"), "1");
  EXPECT_FALSE(shown("MasNiveles"));

  engine->settings().set(data::keys::PrimerIngreso, 1);
  restFigureOn(*object("Niveles").child(0));
  ASSERT_TRUE(waitForScene(kExercise, kDwellFrames));
  EXPECT_EQ(engine->settings().get(data::keys::nivelActividad), 3);
  ASSERT_TRUE(runUntil(
      [&] { return game::GameController::instance != nullptr && !game::GameController::instance->Pregunta.empty(); },
      kQuestionFrames));
  EXPECT_EQ(game::GameController::instance->Pregunta, "¿Cuántas alas tiene un pájaro?");
}

// A teacher's 17th level does not fall off the map: the map shows fifteen, then
// the rest behind its "more" target, then the first fifteen again.
TEST_F(TeacherActivities, ALongActivityIsShownAPageAtATime) {
  std::string text = "actividad,nivel,pregunta,respuesta\n";
  for (int n = 1; n <= 17; ++n) text += "1," + std::to_string(n) + ",Pregunta " + std::to_string(n) + ",1\n";
  {
    engine::sqlite::Connection db(databaseCopy(), engine::sqlite::OpenMode::ReadWrite);
    data::replaceQuestions(db, data::parseQuestions(text).questions, 2);
    db.exec("UPDATE Niveles SET Estado = 1");
  }
  engine->loadSceneNow(kMap);
  ASSERT_EQ(levelButtons(), 15U);
  ASSERT_TRUE(shown("MasNiveles"));
  EXPECT_EQ(object("Niveles").child(14)->child(1)->getComponent<engine::Text>()->text(), "15");

  const auto turn = [&] {
    frames(1);
    restFigureOn("MasNiveles");
    const int page = engine->settings().get(data::keys::PaginaMapa);
    const bool turned = runUntil([&] { return engine->settings().get(data::keys::PaginaMapa) != page; }, kDwellFrames);
    liftFigures();
    frames(2);
    return turned;
  };
  ASSERT_TRUE(turn());
  ASSERT_EQ(engine->sceneIndex(), kMap);
  ASSERT_EQ(levelButtons(), 2U);
  EXPECT_EQ(object("Niveles").child(0)->child(1)->getComponent<engine::Text>()->text(), "16");
  EXPECT_EQ(object("Niveles").child(1)->child(1)->getComponent<engine::Text>()->text(), "17");
  EXPECT_TRUE(shown("MasNiveles"));

  ASSERT_TRUE(turn());
  EXPECT_EQ(levelButtons(), 15U) << "after the last page, the first again";
  EXPECT_EQ(engine->settings().get(data::keys::PaginaMapa), 0);
  ASSERT_TRUE(turn());
  EXPECT_EQ(levelButtons(), 2U) << "and on again from there";
}

TEST_F(TeacherActivities, ManyActivitiesAreChosenAPageAtATime) {
  std::string text = "actividad,nivel,pregunta,respuesta,nombre_actividad,dibujo,pista\n";
  for (int a = 1; a <= 10; ++a) text += std::to_string(a) + ",1,Pregunta,1,Juego " + std::to_string(a) + ",,\n";
  {
    engine::sqlite::Connection db(databaseCopy(), engine::sqlite::OpenMode::ReadWrite);
    const auto parsed = data::parseQuestions(text);
    ASSERT_TRUE(parsed.problems.empty()) << parsed.problems.front().message;
    data::replaceQuestions(db, parsed.questions, 2);
  }
  engine->loadSceneNow(kChoice);
  ASSERT_EQ(object("Actividades").childCount(), 8U);
  ASSERT_TRUE(shown("MasActividades"));
  frames(1);
  restFigureOn("MasActividades");
  ASSERT_TRUE(runUntil([&] { return engine->settings().get(data::keys::PaginaActividades) == 1; }, kDwellFrames));
  liftFigures();
  frames(2);
  ASSERT_EQ(object("Actividades").childCount(), 2U);
  EXPECT_EQ(object("Actividades").child(1)->child(3)->getComponent<engine::Text>()->text(), "Juego 10");
}

TEST_F(TeacherActivities, ChoosingAnActivityOpensItsMapAtItsFirstPage) {
  engine->settings().set(data::keys::PaginaMapa, 1);
  engine->loadSceneNow(kChoice);
  frames(1);
  restFigureOn(*object("Actividades").child(0));
  ASSERT_TRUE(waitForScene(kMap, kDwellFrames));
  EXPECT_EQ(engine->settings().get(data::keys::PaginaMapa), 0);
  EXPECT_EQ(engine->settings().get(data::keys::ActividadMapa), 1);
}

}  // namespace
}  // namespace mesarion::testing
