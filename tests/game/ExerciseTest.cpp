#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ExerciseFixture.h"
#include "common/Log.h"
#include "speech/GameCulture.h"

namespace mesarion::testing {
namespace {

using ::testing::ElementsAre;

// The object must have an Image component; the pointer is not checked.
engine::Picture picture(engine::SceneObject& o) { return o.getComponent<engine::Image>()->picture; }

TEST(Exercise, ARightAnswerWithThreeHeartsOnLevelFiveScores150) {
  ExerciseFixture x;  // level 5: "¿Cuántos lados tiene un triángulo?", figure 3, badge picture 2
  x.startExercise();
  ASSERT_EQ(x.gc().Respuesta, 3);
  EXPECT_EQ(x.object("Pregunta").getComponent<engine::Text>()->text(), "¿Cuántos lados tiene un triángulo?");
  EXPECT_EQ(x.object("Puntos").getComponent<engine::Text>()->text(), "Puntos: 0");
  x.speaker.clear();
  x.answer("3");

  EXPECT_EQ(x.gc().score(), 150);
  EXPECT_EQ(x.query("SELECT Estrellas FROM Niveles WHERE Nivel = 5"), 3);
  EXPECT_EQ(x.query("SELECT Record FROM Niveles WHERE Nivel = 5"), 150);
  EXPECT_EQ(x.query("SELECT Estado FROM Niveles WHERE Nivel = 5"), 1);
  EXPECT_EQ(x.query("SELECT Estado FROM Niveles WHERE Nivel = 6"), 1);
  EXPECT_EQ(x.query("SELECT Estado FROM Niveles WHERE Nivel = 7"), 0);
  EXPECT_EQ(x.setting("DineroUsuario"), 150);
  for (const char* star : {"PanelFinal/E1", "PanelFinal/E2", "PanelFinal/E3"}) {
    EXPECT_EQ(picture(x.object(star)).name, "estrella") << star;
  }
  EXPECT_EQ(picture(x.object("PanelFinal/Copa")).name, "copa-3");
  // One panel at a time: the badge first, the end panel once it is closed.
  EXPECT_TRUE(x.object("PanelMedalla").shownSelf());
  EXPECT_FALSE(x.object("PanelFinal").shownSelf());
  x.closeMedal();
  EXPECT_TRUE(x.object("PanelFinal").shownSelf());
  EXPECT_EQ(x.object("PanelFinal/Mensaje").getComponent<engine::Text>()->text(), "¡Felicidades, lo has logrado!");
  EXPECT_TRUE(x.gc().siguiente());
  EXPECT_FALSE(x.zone().estadoActivo);
  EXPECT_EQ(x.object("Circulo").getComponent<engine::Image>()->color, (engine::Color{45, 87, 44, 255}));
  // The reward rules' badge 1 on a fresh database.
  EXPECT_EQ(x.query("SELECT Estado FROM RewardsUser WHERE id = 1"), 1);
  const auto requests = x.speaker.requests();
  ASSERT_FALSE(requests.empty());
  const auto& said = requests.front();
  EXPECT_EQ(said.text, "Felicidades. Respuesta correcta");
  EXPECT_TRUE(said.speakImmediately);
  EXPECT_FLOAT_EQ(said.rate, 1.0F);
  EXPECT_TRUE(said.markup);
  EXPECT_EQ(said.outputFile, "");
}

// A classroom that chose the Latin-American voice hears every line of the game in it:
// the game's "es" stands for the chosen culture.
TEST(Exercise, TheGamesLinesAskForTheClassroomsVoice) {
  // The culture is global state. The destructor puts "es" back even when an ASSERT leaves the test
  // early, so later tests keep their voice. Being declared before the fixture, it takes effect
  // first and is undone last.
  struct ClassroomVoice {
    ClassroomVoice() { speech::setGameCulture("es-419"); }
    ~ClassroomVoice() { speech::setGameCulture("es"); }
  } voice;
  ExerciseFixture x;
  x.startExercise();
  x.speaker.clear();
  x.answer("3");
  const auto queries = x.speaker.voiceQueries();
  ASSERT_FALSE(queries.empty());
  for (const auto& q : queries) EXPECT_EQ(q.culture, "es-419");
  ASSERT_FALSE(x.speaker.requests().empty());
  // The voice is optional and is read on the next line, so the test has to stop here if it is
  // empty.
  ASSERT_TRUE(x.speaker.requests().front().voice.has_value());
  EXPECT_EQ(x.speaker.requests().front().voice->language, "es-419");
}

TEST(Exercise, AWinOnTheLastHeartScores50WithOneStarAndTheFirstCup) {
  ExerciseFixture x;
  x.startExercise();
  x.answer("1");
  x.closeBadges();
  x.takeOut("1");
  x.answer("2");
  x.closeBadges();
  x.takeOut("2");
  x.answer("3");
  EXPECT_EQ(x.gc().score(), 50);
  EXPECT_EQ(x.query("SELECT Estrellas FROM Niveles WHERE Nivel = 5"), 1);
  EXPECT_EQ(x.setting("DineroUsuario"), 50);
  EXPECT_EQ(picture(x.object("PanelFinal/E1")).name, "estrella");
  EXPECT_EQ(picture(x.object("PanelFinal/E2")).name, "vacia");
  EXPECT_EQ(picture(x.object("PanelFinal/Copa")).name, "copa-1");
}

TEST(Exercise, ThreeWrongAnswersTakeTheHeartsFromTheLastAndChangeNoProgress) {
  ExerciseFixture x;
  x.startExercise();
  std::vector<std::string> hidden;
  for (const char* wrong : {"1", "2", "4"}) {
    x.answer(wrong);
    for (const char* heart : {"C1", "C2", "C3"}) {
      if (!x.object(heart).shownSelf() && std::find(hidden.begin(), hidden.end(), heart) == hidden.end()) {
        hidden.emplace_back(heart);
      }
    }
    // The first answer's badge and the third's, each over the circle until closed.
    if (std::string(wrong) != "4") x.closeBadges();
    x.takeOut(wrong);
  }
  EXPECT_THAT(hidden, ElementsAre("C3", "C2", "C1"));
  // The third answer's badge comes first, then the end panel.
  EXPECT_TRUE(x.object("PanelMedalla").shownSelf());
  EXPECT_FALSE(x.object("PanelFinal").shownSelf());
  x.closeMedal();
  EXPECT_TRUE(x.object("PanelFinal").shownSelf());
  EXPECT_FALSE(x.gc().siguiente());
  EXPECT_EQ(x.query("SELECT Estrellas FROM Niveles WHERE Nivel = 5"), 0);
  EXPECT_EQ(x.query("SELECT Estado FROM Niveles WHERE Nivel = 6"), 0);
  EXPECT_EQ(x.setting("DineroUsuario"), 0);
  EXPECT_EQ(x.object("PanelFinal/Mensaje").getComponent<engine::Text>()->text(), "¡Sigue intentando!");
  // A lost round shows no cup.
  EXPECT_FALSE(x.object("PanelFinal/Copa").shownSelf());
  // Every evaluation counts; the counter stops rising at 3 and the rules set it to 4 with badge 2.
  EXPECT_EQ(x.setting("numeroActividades"), 4);
  // The next-level action does nothing after a loss.
  x.gc().SiguienteNivel();
  x.f.frames(1);
  EXPECT_EQ(x.setting("nivelActividad"), 5);
}

// At the reference 60 frames a second the step is the scene's speed plus the
// frame's duration, as the frame counts of the scenes were tuned.
TEST(Exercise, AtSixtyFramesTheBarJudgesInTheHundredthFrameOfStaying) {
  constexpr float kSixtieth = 1.0F / 60.0F;
  ExerciseFixture x;
  x.startExercise();
  x.put("3", true);
  x.f.frames(2, kSixtieth);  // enter, then the first stay report
  x.f.frames(98, kSixtieth);
  EXPECT_LT(x.zone().fill.currentAmount, 100.0F);
  x.f.frames(1, kSixtieth);
  EXPECT_GE(x.zone().fill.currentAmount, 100.0F);
  EXPECT_TRUE(x.zone().estadoActivo);
  x.f.frames(1, kSixtieth);
  EXPECT_FALSE(x.zone().estadoActivo) << "the answer was judged and the exercise ended";
}

std::string indication(ExerciseFixture& x) {
  return x.object("Circulo/Indicacion").getComponent<engine::Text>()->text();
}

// Only one figure can be the answer: with two inside the circle fills nothing and
// says so, in words and aloud; the one left when the other goes is the one judged.
TEST(Exercise, TwoFiguresInsideAreNotJudgedAndTheCircleSaysToLeaveOne) {
  ExerciseFixture x;
  x.startExercise();
  x.put("3", true);
  x.f.frames(20, ExerciseFixture::kDt);
  ASSERT_GT(x.zone().fill.currentAmount, 0);
  x.speaker.clear();
  x.put("1", true);
  x.f.frames(300, ExerciseFixture::kDt);
  EXPECT_FLOAT_EQ(x.zone().fill.currentAmount, 0.0F);
  EXPECT_EQ(x.gc().guardarIntentos, 3);
  EXPECT_EQ(x.query("SELECT count(*) FROM Respuestas"), 0);
  EXPECT_EQ(indication(x), "Pon solo una figura");
  EXPECT_THAT(x.speaker.spokenTexts(), ElementsAre("Pon solo una figura")) << "said once, not every frame";

  x.takeOut("1");
  EXPECT_EQ(indication(x), "Deja tu figura dentro del círculo");
  x.f.frames(2 + 99 + 1, ExerciseFixture::kDt);
  EXPECT_EQ(x.gc().FiguraEntrante, 3) << "the figure resting is judged, not the last one in";
  EXPECT_TRUE(x.gc().siguiente());
}

TEST(Exercise, AFigureLeftInPlaceIsNotJudgedTwice) {
  ExerciseFixture x;
  x.startExercise();
  x.answer("1");
  EXPECT_EQ(x.gc().guardarIntentos, 2);
  // Six seconds would fill the bar several times over if it were still running.
  x.f.frames(300, ExerciseFixture::kDt);
  EXPECT_EQ(x.gc().guardarIntentos, 2);
  EXPECT_FALSE(x.zone().habilitarProgressbar);
  x.takeOut("1");
  // The exit report is what lets the bar run again, and the circle's colour goes back to white
  // with it.
  EXPECT_TRUE(x.zone().habilitarProgressbar);
  EXPECT_EQ(x.object("Circulo").getComponent<engine::Image>()->color, (engine::Color{255, 255, 255, 255}));
  x.answer("1");
  EXPECT_EQ(x.gc().guardarIntentos, 1);
}

// The circle takes as answers only figures brought to it while it is armed: a
// figure inside when it is armed again is no answer until taken out and put back.
TEST(ArmingTheCircle, AFigureLeftInsideIsNoAnswerToTheReplayedLevel) {
  ExerciseFixture x;
  x.startExercise();
  x.answer("3");
  ASSERT_TRUE(x.gc().siguiente());
  x.closeBadges();
  x.gc().JuegoNuevo();
  x.f.frames(300, ExerciseFixture::kDt);
  EXPECT_EQ(x.gc().guardarIntentos, 3);
  EXPECT_FALSE(x.object("PanelFinal").shownSelf());
  EXPECT_FLOAT_EQ(x.zone().fill.currentAmount, 0);
  EXPECT_EQ(indication(x), "Levanta tu figura y vuelve a ponerla");

  x.takeOut("3");
  x.answer("1");
  EXPECT_EQ(x.gc().guardarIntentos, 2) << "put back, a figure is an answer again";
}

// Nothing is lost under a panel: a figure put in the circle while it is up, or
// filling when it came, is judged once it has gone.
TEST(ArmingTheCircle, AFigurePutInDuringThePauseIsJudgedWhenItEnds) {
  ExerciseFixture x;
  x.startExercise();
  x.gc().MostrarPanelPause();
  EXPECT_TRUE(x.zone().enPausa());
  x.judge("1");
  x.f.frames(300, ExerciseFixture::kDt);
  EXPECT_EQ(x.gc().guardarIntentos, 3) << "judged under the pause panel";
  EXPECT_EQ(x.query("SELECT count(*) FROM Respuestas"), 0);

  x.gc().MostrarPanelPause();
  EXPECT_FALSE(x.zone().enPausa());
  x.f.frames(2 + 99 + 1, ExerciseFixture::kDt);
  EXPECT_EQ(x.gc().guardarIntentos, 2);
  EXPECT_EQ(x.query("SELECT Figura FROM Respuestas"), 1);
}

TEST(ArmingTheCircle, AFigureFillingWhenThePauseBeginsGoesOnAfterIt) {
  ExerciseFixture x;
  x.startExercise();
  x.put("3", true);
  x.f.frames(40, ExerciseFixture::kDt);
  ASSERT_GT(x.zone().fill.currentAmount, 0);
  x.gc().MostrarPanelPause();
  const float atPause = x.zone().fill.currentAmount;
  x.f.frames(40, ExerciseFixture::kDt);
  EXPECT_FLOAT_EQ(x.zone().fill.currentAmount, atPause) << "the bar stands still under the panel";
  x.gc().MostrarPanelPause();
  x.f.frames(100, ExerciseFixture::kDt);
  EXPECT_TRUE(x.gc().siguiente()) << "figure 3 was judged after the pause, and is right";
}

// A figure put in while the end panel is up is no figure of the round that ended:
// it is the first answer of the replay.
TEST(ArmingTheCircle, AFigurePutInUnderTheEndPanelIsJudgedInTheReplay) {
  ExerciseFixture x;
  x.startExercise();
  x.answer("3");
  x.closeBadges();
  ASSERT_TRUE(x.object("PanelFinal").shownSelf());
  x.takeOut("3");
  x.put("1", true);
  x.f.frames(200, ExerciseFixture::kDt);
  EXPECT_EQ(x.query("SELECT count(*) FROM Respuestas"), 1);
  x.gc().JuegoNuevo();
  x.f.frames(2 + 99 + 1, ExerciseFixture::kDt);
  EXPECT_EQ(x.gc().guardarIntentos, 2);
  EXPECT_EQ(x.query("SELECT Figura FROM Respuestas ORDER BY id DESC LIMIT 1"), 1);
}

// A figure left in when the level is replayed and one put beside it are two: the
// circle asks for one; when the old one goes, the new one is judged.
TEST(ArmingTheCircle, AnIgnoredFigureBesideANewOneAsksForOneThenTheNewOneIsJudged) {
  ExerciseFixture x;
  x.startExercise();
  x.answer("1");
  x.closeBadges();
  x.gc().JuegoNuevo();  // figure 1 is now ignored
  x.put("3", true);
  x.f.frames(200, ExerciseFixture::kDt);
  EXPECT_EQ(indication(x), "Pon solo una figura");
  EXPECT_EQ(x.gc().guardarIntentos, 3);
  x.takeOut("1");
  x.f.frames(2 + 99 + 1, ExerciseFixture::kDt);
  EXPECT_EQ(x.gc().FiguraEntrante, 3);
  EXPECT_TRUE(x.gc().siguiente()) << "figure 3 was judged, and is right";
}

// Frame lengths, repeated in turn.
struct RateCase {
  const char* name;
  // Lengths in seconds, taken in order and started over at the end.
  std::vector<float> frames;
};

class CircleFillTime : public ::testing::TestWithParam<RateCase> {
 protected:
  // Seconds of frames that added to the circle's bar until it was full.
  static float secondsToFill(const std::vector<float>& pattern) {
    ExerciseFixture x;
    x.startExercise();
    x.put("3", true);
    float seconds = 0;
    // The frame limit ends the loop if the bar cannot fill.
    for (std::size_t i = 0; i < 10000 && x.zone().fill.currentAmount < 100.0F; ++i) {
      const float dt = pattern[i % pattern.size()];
      const float before = x.zone().fill.currentAmount;
      x.f.frames(1, dt);
      // Counts only frames that raised the bar, which leaves out the enter and the first stay
      // report.
      if (x.zone().fill.currentAmount > before) seconds += dt;
    }
    return seconds;
  }
};

// The bar has to fill by time and not by number of frames. It fills in whole frames, so a result
// may be off by one of the longest. At 1/30 s that allows 49 or 50 frames around 1.65 s, while a
// fixed step per frame would need 99 frames, or 3.3 s.
TEST_P(CircleFillTime, IsTheTimeAtSixtyFramesWithinOneFrame) {
  constexpr float kSixtieth = 1.0F / 60.0F;
  const float atSixty = secondsToFill({kSixtieth});
  EXPECT_NEAR(atSixty, 99.0F / 60.0F, 1e-4F) << "99 frames at speed 1, as before";
  const std::vector<float>& pattern = GetParam().frames;
  const float longest = std::max(*std::max_element(pattern.begin(), pattern.end()), kSixtieth);
  EXPECT_NEAR(secondsToFill(pattern), atSixty, longest);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, CircleFillTime,
    ::testing::Values(RateCase{"Thirty", {1.0F / 30}}, RateCase{"Sixty", {1.0F / 60}},
                      RateCase{"OneHundredFortyFour", {1.0F / 144}},
                      RateCase{"Uneven", {1.0F / 60, 1.0F / 30, 1.0F / 144, 1.0F / 45, 1.0F / 90, 1.0F / 20}}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(Exercise, AnObjectThatIsNoFigureFillsTheBarAndTheLastFigureIsJudged) {
  ExerciseFixture x;
  x.startExercise();
  engine::log::Capture log;
  x.put("3", true);
  // One frame inside is enough to record figure 3 as the last to enter, and far too short to fill
  // the bar.
  x.f.frames(1, ExerciseFixture::kDt);
  x.put("3", false);
  x.f.frames(1, ExerciseFixture::kDt);
  x.answer("gato");
  // The name is no number, so it is logged as an error and leaves the recorded figure as it was.
  EXPECT_TRUE(log.contains(engine::LogLevel::Error, "gato"));
  EXPECT_TRUE(x.gc().siguiente());  // figure 3 entered last and is right
}

TEST(Exercise, TheFirstRunSpeaksTheInstructionAndBeginsAtTheEstimatePlusAMargin) {
  ExerciseFixture x;
  x.start();
  EXPECT_EQ(x.setting("PrimerIngreso"), 1);
  ASSERT_EQ(x.speaker.spokenTexts().size(), 1U);
  EXPECT_EQ(x.speaker.spokenTexts()[0], "Escucha la pregunta y arrastra tu respuesta dentro del círculo.");
  // 2.0 s estimate + 0.2 s = frame 110.
  x.f.frames(109, ExerciseFixture::kDt);
  EXPECT_EQ(x.speaker.spokenTexts().size(), 1U);
  EXPECT_TRUE(x.object("Instruccion").shownSelf());
  x.f.frames(1, ExerciseFixture::kDt);
  ASSERT_EQ(x.speaker.spokenTexts().size(), 2U);
  EXPECT_EQ(x.speaker.spokenTexts()[1], "¿Cuántos lados tiene un triángulo?");
  EXPECT_FALSE(x.object("Instruccion").shownSelf());
  // The figures appear one second after the estimated end of the question.
  x.f.frames(149, ExerciseFixture::kDt);
  EXPECT_FALSE(x.object("Caja").shownSelf());
  x.f.frames(1, ExerciseFixture::kDt);
  EXPECT_TRUE(x.object("Caja").shownSelf());
}

TEST(Exercise, LaterRunsHideTheInstructionAtOnceAndBeginAfterTheMargin) {
  ExerciseFixture x;
  x.f.engine->settings().set("PrimerIngreso", 1);
  x.start();
  EXPECT_FALSE(x.object("Instruccion").shownSelf());
  EXPECT_TRUE(x.speaker.spokenTexts().empty());
  x.f.frames(9, ExerciseFixture::kDt);
  EXPECT_TRUE(x.speaker.spokenTexts().empty());
  x.f.frames(1, ExerciseFixture::kDt);
  EXPECT_EQ(x.speaker.spokenTexts().size(), 1U);
}

// On a first run the instruction plays before the question exists: a figure put
// in the circle then is judged against nothing. It waits, and once the question
// has been asked its ring starts and it is judged against that question.
TEST(Exercise, AFigurePutInDuringTheInstructionIsJudgedOnlyOnceTheQuestionIsAsked) {
  ExerciseFixture x;
  x.start();  // first run: the instruction, 2.0 s + 0.2 s
  x.put("3", true);
  x.f.frames(105, ExerciseFixture::kDt);
  ASSERT_TRUE(x.gc().Pregunta.empty()) << "the question came early";
  EXPECT_FLOAT_EQ(x.zone().fill.currentAmount, 0.0F) << "the ring ran during the instruction";
  EXPECT_EQ(x.gc().guardarIntentos, 3);
  EXPECT_EQ(x.query("SELECT count(*) FROM Respuestas"), 0);
  EXPECT_FALSE(x.object("PanelMedalla").shownSelf());

  x.f.frames(5 + 2 + 99 + 1, ExerciseFixture::kDt);
  EXPECT_EQ(x.gc().guardarIntentos, 3);
  EXPECT_TRUE(x.gc().siguiente()) << "the right figure, judged against the question asked";
  EXPECT_EQ(x.queryText("SELECT Pregunta FROM Respuestas"), "¿Cuántos lados tiene un triángulo?");
  EXPECT_EQ(x.query("SELECT Correcta FROM Respuestas"), 1);
  EXPECT_EQ(x.query("SELECT count(*) FROM Respuestas WHERE Pregunta = ''"), 0);
}

// What the end panel shows after each kind of replay: this play's stars and cup,
// never the earlier play's.
struct ReplayCase {
  const char* name;
  // Wrong figures before the right one in each play; 3 means the play is lost.
  std::vector<int> wrongBefore;
  std::vector<const char*> stars;
  const char* cup;
};

class EndPanelAfterReplay : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(EndPanelAfterReplay, ShowsThisPlaysStarsAndCup) {
  ExerciseFixture x;
  x.startExercise();
  const char* wrongs[] = {"1", "2", "4"};
  bool first = true;
  for (int wrong : GetParam().wrongBefore) {
    if (!first) {
      x.gc().JuegoNuevo();
      x.takeOut("3");
    }
    first = false;
    for (int i = 0; i < wrong; ++i) {
      x.answer(wrongs[i]);
      x.closeBadges();
      x.takeOut(wrongs[i]);
    }
    if (wrong < 3) x.answer("3");
    x.closeBadges();
    ASSERT_TRUE(x.object("PanelFinal").shownSelf());
  }
  std::vector<std::string> stars;
  for (const char* slot : {"PanelFinal/E1", "PanelFinal/E2", "PanelFinal/E3"}) {
    stars.push_back(picture(x.object(slot)).name);
  }
  EXPECT_THAT(stars, ::testing::ElementsAreArray(GetParam().stars));
  if (GetParam().cup != nullptr) {
    EXPECT_TRUE(x.object("PanelFinal/Copa").shownSelf());
    EXPECT_EQ(picture(x.object("PanelFinal/Copa")).name, GetParam().cup);
  } else {
    EXPECT_FALSE(x.object("PanelFinal/Copa").shownSelf()) << "a lost play shows no cup";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Plays, EndPanelAfterReplay,
    ::testing::Values(ReplayCase{"ThreeStarsThenOneStar", {0, 2}, {"estrella", "vacia", "vacia"}, "copa-1"},
                      ReplayCase{"TwoStarsThenALoss", {1, 3}, {"vacia", "vacia", "vacia"}, nullptr},
                      ReplayCase{"ALossThenThreeStars", {3, 0}, {"estrella", "estrella", "estrella"}, "copa-3"},
                      ReplayCase{"OneStarThenTwoStars", {2, 1}, {"estrella", "estrella", "vacia"}, "copa-2"}),
    [](const auto& c) { return std::string(c.param.name); });

// A worse replay keeps the level's best stars and score; each win still pays.
TEST(Exercise, AWorseReplayKeepsTheBestStarsAndRecordAndStillPays) {
  ExerciseFixture x;
  x.startExercise();
  x.answer("3");
  x.closeBadges();
  x.gc().JuegoNuevo();
  x.takeOut("3");
  x.answer("1");
  x.closeBadges();
  x.takeOut("1");
  x.answer("2");
  x.closeBadges();
  x.takeOut("2");
  x.answer("3");
  EXPECT_EQ(x.gc().score(), 50);
  EXPECT_EQ(x.query("SELECT Estrellas FROM Niveles WHERE Nivel = 5"), 3);
  EXPECT_EQ(x.query("SELECT Record FROM Niveles WHERE Nivel = 5"), 150);
  EXPECT_EQ(x.setting("DineroUsuario"), 150 + 50);

  // A better one raises them.
  ExerciseFixture y("UPDATE Niveles SET Estrellas = 1, Record = 50, Estado = 1 WHERE Nivel = 5");
  y.startExercise();
  y.answer("3");
  EXPECT_EQ(y.query("SELECT Estrellas FROM Niveles WHERE Nivel = 5"), 3);
  EXPECT_EQ(y.query("SELECT Record FROM Niveles WHERE Nivel = 5"), 150);
}

// The answer is told before any panel covers it: its colour, sign and words, and
// its spoken line; then the badge, which closes by itself; then the end panel.
TEST(Exercise, TheAnswerIsToldBeforeTheBadgeAndTheBadgeClosesByItself) {
  ExerciseFixture x;
  x.startExercise();
  x.speaker.clear();
  x.put("1", true);
  for (int i = 0; i < 200 && x.gc().guardarIntentos == 3; ++i) x.f.frames(1, ExerciseFixture::kDt);
  ASSERT_EQ(x.gc().guardarIntentos, 2);
  // The feedback whole, then the hint of the question's activity waiting behind it.
  ASSERT_FALSE(x.gc().Pista.empty());
  EXPECT_THAT(x.speaker.spokenTexts(), ElementsAre("Sigue intentando, Respuesta incorrecta", x.gc().Pista));
  for (int i = 0; i < 70; ++i) {
    x.f.frames(1, ExerciseFixture::kDt);
    ASSERT_FALSE(x.object("PanelMedalla").shownSelf()) << "the badge covered the answer after " << i + 1 << " frames";
    ASSERT_EQ(indication(x), "¡Sigue intentando!");
    ASSERT_EQ(x.object("Circulo/Signo").getComponent<engine::Text>()->text(), "\u2718");
  }
  x.f.frames(10, ExerciseFixture::kDt);
  EXPECT_TRUE(x.object("PanelMedalla").shownSelf());
  // Nobody closes it: it goes after a few seconds.
  x.f.frames(static_cast<int>(rewards::RewardController::kSegundosMedalla / ExerciseFixture::kDt) + 2,
             ExerciseFixture::kDt);
  EXPECT_FALSE(x.object("PanelMedalla").shownSelf());
}

TEST(Exercise, TheRightAnswersTickIsToldBeforeTheEndPanel) {
  ExerciseFixture x("UPDATE RewardsUser SET Estado = 1");
  x.f.engine->settings().set("numeroActividades", 4);
  x.startExercise();
  x.judge("3");
  ASSERT_TRUE(x.gc().siguiente());
  EXPECT_FALSE(x.object("PanelFinal").shownSelf()) << "the end panel covered the tick at once";
  EXPECT_EQ(indication(x), "¡Muy bien!");
  EXPECT_EQ(x.object("Circulo/Signo").getComponent<engine::Text>()->text(), "\u2714");
  x.f.frames(ExerciseFixture::kTellFrames, ExerciseFixture::kDt);
  EXPECT_TRUE(x.object("PanelFinal").shownSelf());
}

// A figure put in while the badge covers the circle is judged once it closes.
TEST(Exercise, AnAnswerGivenUnderTheBadgeIsJudgedWhenItCloses) {
  ExerciseFixture x;
  x.startExercise();
  x.answer("1");
  ASSERT_TRUE(x.object("PanelMedalla").shownSelf());
  x.takeOut("1");
  x.put("2", true);
  x.f.frames(200, ExerciseFixture::kDt);
  EXPECT_EQ(x.gc().guardarIntentos, 2) << "judged under the badge";
  x.closeMedal();
  x.f.frames(2 + 99 + 1, ExerciseFixture::kDt);
  EXPECT_EQ(x.gc().guardarIntentos, 1);
  EXPECT_EQ(x.query("SELECT count(*) FROM Respuestas"), 2);
  EXPECT_EQ(x.query("SELECT Figura FROM Respuestas ORDER BY id DESC LIMIT 1"), 2);
}

TEST(Exercise, TheScoreLabelSaysPuntosAndFollowsTheScore) {
  ExerciseFixture x;
  x.startExercise();
  const auto label = [&] { return x.object("Puntos").getComponent<engine::Text>()->text(); };
  EXPECT_EQ(label(), "Puntos: 0");
  x.answer("1");
  x.closeBadges();
  x.takeOut("1");
  EXPECT_EQ(label(), "Puntos: 0");
  x.answer("3");
  EXPECT_EQ(label(), "Puntos: 100");
  x.closeBadges();
  x.gc().JuegoNuevo();
  EXPECT_EQ(label(), "Puntos: 0");
}

TEST(Exercise, TheRepeatControlSpeaksTheQuestionAgainOnceItHasBeenAsked) {
  ExerciseFixture x;
  x.start();  // first run: the instruction plays
  x.speaker.clear();
  x.gc().RepetirPregunta();
  EXPECT_TRUE(x.speaker.spokenTexts().empty()) << "there is no question yet";
  x.f.frames(111, ExerciseFixture::kDt);
  x.speaker.clear();
  x.gc().RepetirPregunta();
  ASSERT_EQ(x.speaker.requests().size(), 1U);
  EXPECT_EQ(x.speaker.requests()[0].text, "¿Cuántos lados tiene un triángulo?");
  EXPECT_TRUE(x.speaker.requests()[0].speakImmediately);
}

// At the default level the log has a line for each event, none for debugging.
TEST(Exercise, TheLogHasOneReadableLineForEachEvent) {
  engine::log::Capture log;
  ExerciseFixture x;
  x.startExercise(true);
  x.f.frames(110, ExerciseFixture::kDt);
  x.answer("1");
  x.closeBadges();
  x.takeOut("1");
  x.answer("3");
  for (const auto& line : log.lines()) {
    if (line.level == engine::LogLevel::Debug) continue;
    EXPECT_NE(line.text, "True");
    EXPECT_NE(line.text, "False");
    EXPECT_FALSE(!line.text.empty() && std::all_of(line.text.begin(), line.text.end(), ::isdigit))
        << "a bare number: " << line.text;
  }
  EXPECT_EQ(log.count("Juego terminado"), 1U);
}

TEST(Exercise, ReplayAndNextLevel) {
  ExerciseFixture x;
  x.startExercise();
  x.answer("3");
  x.gc().JuegoNuevo();
  EXPECT_FALSE(x.object("PanelFinal").shownSelf());
  EXPECT_TRUE(x.zone().estadoActivo);
  EXPECT_EQ(x.gc().guardarIntentos, 3);
  EXPECT_TRUE(x.gc().siguiente());  // the replay keeps the won level's next step
  x.gc().SiguienteNivel();
  EXPECT_EQ(x.setting("nivelActividad"), 6);
}

TEST(Exercise, AMissingTableEndsTheStartWithOneErrorAndTheSceneGoesOn) {
  ExerciseFixture x("DROP TABLE TablaActividades;");
  engine::log::Capture log;
  x.startExercise();
  EXPECT_TRUE(log.contains(engine::LogLevel::Error, "TablaActividades"));
  // The start ended before the score was written, so the text is still empty.
  EXPECT_EQ(x.object("Puntos").getComponent<engine::Text>()->text(), "");
  // Further frames must run without an exception although the exercise was not set up.
  x.f.frames(10);
}

}  // namespace
}  // namespace mesarion::testing
