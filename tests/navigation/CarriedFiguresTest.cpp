// Figures stay on the table while the screens change, and places overlap from one
// screen to the next: a target acts only for a figure brought to it while it is
// shown, never for one it inherited from the screen before or appeared under.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "data/PlayerKeys.h"
#include "engine/Collider.h"
#include "game/GameController.h"
#include "TableFixture.h"

namespace mesarion::testing {
namespace {

namespace keys = data::keys;

class CarriedFigures : public TableFixture {
 public:
  // The collider of figure `figure` touches the collider on `path`.
  bool touches(int figure, const std::string& path) {
    const auto* a = object(std::to_string(figure)).getComponent<engine::Collider>();
    const auto* b = object(path).getComponent<engine::Collider>();
    return a != nullptr && b != nullptr && a->enabled() && a->worldBounds().overlaps(b->worldBounds());
  }

  // Opens the exercise on `level`, past the first run's instruction, until the
  // figures are shown; the question's answer and two other figures.
  void startExercise(int level) {
    engine->settings().set(keys::PrimerIngreso, 1);
    engine->settings().set(keys::nivelActividad, level);
    engine->loadSceneNow(kExercise);
    ASSERT_TRUE(runUntil([&] { return shown("CajaFiguras"); }, kQuestionFrames)) << logText(log);
    answer = gc().Respuesta;
    ASSERT_GE(answer, 1);
    ASSERT_LE(answer, 9);
    wrong = answer % 9 + 1;
    other = wrong % 9 + 1;
  }
  game::GameController& gc() {
    if (game::GameController::instance == nullptr) throw std::runtime_error("no exercise");
    return *game::GameController::instance;
  }
  // Answers given so far (counted up to three).
  std::int64_t evaluations() const { return stored(keys::numeroActividades); }

  int answer = 0;
  int wrong = 0;
  int other = 0;
};

struct Sequence {
  const char* name;
  void (*run)(CarriedFigures&);
};

class Sequences : public CarriedFigures, public ::testing::WithParamInterface<Sequence> {};

TEST_P(Sequences, ActOnlyForFiguresBroughtToTheTarget) {
  GetParam().run(*this);
  EXPECT_EQ(problemCount(log), 0U) << logText(log);
}

const Sequence kSequences[] = {
    {"AFigureLeftInTheCircleLiesOnTiendaAndOpensNothingUntilPutBack",
     [](CarriedFigures& t) {
       t.startExercise(1);
       // A wrong answer stays in the circle; another figure pauses and goes to the menu.
       t.restFigureOn("Circulo", t.wrong);
       ASSERT_TRUE(t.runUntil([&] { return t.evaluations() == 1; }, t.kDwellFrames));
       ASSERT_TRUE(t.runUntil([&] { return t.shown("PanelMedalla"); }, t.kAnswerFrames));
       ASSERT_TRUE(t.use("PanelMedalla/Cerrar", t.other, [&] { return !t.shown("PanelMedalla"); }));
       ASSERT_TRUE(t.use("Pausa", t.other, [&] { return t.shown("PanelPausa"); }));
       ASSERT_TRUE(t.use("PanelPausa/Menu", t.other, [&] { return t.engine->sceneIndex() == kMenu; }));
       ASSERT_TRUE(t.touches(t.wrong, "Tienda")) << "the circle's place is Tienda's on the menu";

       t.frames(2 * t.kDwellFrames);
       EXPECT_EQ(t.engine->sceneIndex(), kMenu);

       t.liftFigure(t.wrong);
       t.frames(2);
       t.restFigureOn("Tienda", t.wrong);
       EXPECT_TRUE(t.waitForScene(kStore, t.kDwellFrames));
     }},
    {"AFigureLeftInTheCircleIsNoAnswerInTheNextLevelUntilItLeavesAndComesBack",
     [](CarriedFigures& t) {
       t.startExercise(1);
       t.restFigureOn("Circulo", t.answer);
       ASSERT_TRUE(t.runUntil([&] { return t.shown("PanelMedalla"); }, t.kAnswerFrames));
       ASSERT_TRUE(t.use("PanelMedalla/Cerrar", t.other, [&] { return t.shown("PanelFinal"); }));
       // The next level is stored as its scene is asked for, and loads at the end of that frame.
       ASSERT_TRUE(t.use("PanelFinal/Siguiente", t.other, [&] { return t.stored(keys::nivelActividad) == 2; }));
       ASSERT_TRUE(t.runUntil([&] { return t.shown("CajaFiguras"); }, t.kQuestionFrames));
       ASSERT_TRUE(t.touches(t.answer, "Circulo"));

       t.frames(2 * t.kDwellFrames);
       EXPECT_EQ(t.evaluations(), 1) << "level 1's answer was judged again in level 2";
       EXPECT_EQ(t.gc().FiguraEntrante, 0);
       // Moved about inside the circle, it has still not come to it.
       const engine::Vec3 centre = t.object("Circulo").worldPosition();
       t.restFigureAt({centre.x + 40, centre.y - 30}, t.answer);
       t.frames(t.kDwellFrames);
       EXPECT_EQ(t.evaluations(), 1);

       t.restFigureAt({centre.x - 250, centre.y}, t.answer);
       t.frames(2);
       ASSERT_FALSE(t.touches(t.answer, "Circulo"));
       t.restFigureOn("Circulo", t.answer);
       EXPECT_TRUE(t.runUntil([&] { return t.evaluations() == 2; }, t.kDwellFrames));
       EXPECT_EQ(t.gc().FiguraEntrante, t.answer);
     }},
    {"TheEndPanelShownUnderARestingFigureIsNotPressed",
     [](CarriedFigures& t) {
       t.startExercise(1);
       t.restFigureOn("PanelFinal/Siguiente", t.other);
       t.frames(5);
       t.restFigureOn("Circulo", t.answer);
       ASSERT_TRUE(t.runUntil([&] { return t.shown("PanelMedalla"); }, t.kAnswerFrames));
       t.liftFigure(t.answer);
       ASSERT_TRUE(t.use("PanelMedalla/Cerrar", t.wrong, [&] { return t.shown("PanelFinal"); }));
       ASSERT_TRUE(t.touches(t.other, "PanelFinal/Siguiente"));

       t.frames(2 * t.kDwellFrames);
       EXPECT_EQ(t.stored(keys::nivelActividad), 1);
       EXPECT_TRUE(t.shown("PanelFinal")) << "the level was not loaded again";

       t.liftFigure(t.other);
       t.frames(2);
       t.restFigureOn("PanelFinal/Siguiente", t.other);
       EXPECT_TRUE(t.runUntil([&] { return t.stored(keys::nivelActividad) == 2; }, t.kDwellFrames));
     }},
    {"TheResetQuestionShownUnderARestingFigureDoesNotReset",
     [](CarriedFigures& t) {
       t.engine->settings().set(keys::DineroUsuario, 300);
       t.engine->loadSceneNow(kMenu);
       t.frames(1);
       t.restFigureOn("PanelReinicio/Si", 2);
       t.frames(5);
       ASSERT_TRUE(t.use("Reiniciar", 1, [&] { return t.shown("PanelReinicio"); }));
       ASSERT_TRUE(t.touches(2, "PanelReinicio/Si"));

       t.frames(2 * t.kDwellFrames);
       EXPECT_EQ(t.engine->sceneIndex(), kMenu);
       EXPECT_EQ(t.stored(keys::DineroUsuario), 300);

       t.liftFigure(2);
       t.frames(2);
       t.restFigureOn("PanelReinicio/Si", 2);
       EXPECT_TRUE(t.waitForScene(kReset, t.kDwellFrames));
     }},
    {"AFigureFromTheMapOnTheExplanationSaysNothingAndSlidOntoJugarPlays",
     [](CarriedFigures& t) {
       t.engine->loadSceneNow(kMap);
       t.frames(1);
       t.restFigureOn("Menu");
       ASSERT_TRUE(t.waitForScene(kMenu, t.kDwellFrames));
       t.frame();  // the menu's figures take their places
       ASSERT_TRUE(t.touches(1, "Explicacion")) << "the map's Menu lies by the menu's explanation";

       t.frames(2 * t.kDwellFrames);
       EXPECT_TRUE(t.speaker.spokenTexts().empty());
       EXPECT_EQ(t.engine->sceneIndex(), kMenu);

       t.restFigureOn("Jugar");  // slid, never lifted
       EXPECT_TRUE(t.waitForScene(kChoice, t.kDwellFrames));
     }},
    {"AFigureMovedOntoAShownTargetFillsIt",
     [](CarriedFigures& t) {
       t.engine->loadSceneNow(kMenu);
       t.frames(1);
       t.restFigureAt({640, 150});
       t.frames(5);
       t.restFigureOn("Jugar");
       EXPECT_TRUE(t.waitForScene(kChoice, t.kDwellFrames));
     }},
    {"AFigurePutDownOnAShownTargetFillsIt",
     [](CarriedFigures& t) {
       t.engine->loadSceneNow(kMenu);
       t.frames(1);
       t.restFigureOn("Jugar");
       EXPECT_TRUE(t.waitForScene(kChoice, t.kDwellFrames));
     }},
};

INSTANTIATE_TEST_SUITE_P(Table, Sequences, ::testing::ValuesIn(kSequences), CaseName());

}  // namespace
}  // namespace mesarion::testing
