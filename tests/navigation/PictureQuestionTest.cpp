// Questions with things to count and a hint after a miss, on the real scenes,
// art and packaged database shaped for the case, with the figures moved by TUIO
// frames. The pictures are read off the off-screen drawing. With
// MESARION_WRITE_SCREENSHOTS set to a folder, a picture question and a hint are
// saved there as PNG (scripts/screenshots.sh).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/PlayerKeys.h"
#include "engine/sdl/Renderer.h"
#include "game/Dibujos.h"
#include "game/GameController.h"
#include "sim/VirtualTable.h"
#include "speech/RecordingSpeaker.h"
#include "store/Sqlite.h"
#include "TableFixture.h"

namespace mesarion::testing {
namespace {

namespace fs = std::filesystem;
namespace keys = data::keys;

// Level 1 of activity 1 as a counting question; its answer stays 4.
const std::string kCountingLevel1 =
    "UPDATE TablaActividades SET Pregunta = '¿Cuántas cosas ves?', Respuesta = 4"
    " WHERE Actividad = 1 AND NivelActividad = 1;";

class PictureQuestion : public TableFixture {
 protected:
  // The game's copy of the packaged database, made before any scene opens it, then `sql`.
  void shapeDatabase(const std::string& sql) {
    if (!fs::exists(databaseCopy())) fs::copy_file(fs::path(MESARION_BUILD_ASSETS) / "db/Mesarion.db", databaseCopy());
    engine::sqlite::Connection c(databaseCopy(), engine::sqlite::OpenMode::ReadWrite);
    c.exec(sql);
  }
  void setLevel1(const std::string& dibujo, const std::string& pista = "") {
    shapeDatabase(kCountingLevel1 + "UPDATE TablaActividades SET Dibujo = '" + dibujo + "', Pista = '" + pista +
                  "' WHERE Actividad = 1 AND NivelActividad = 1;");
  }
  void open(int level) {
    engine->settings().set(keys::PrimerIngreso, 1);
    engine->settings().set(keys::nivelActividad, level);
    engine->loadSceneNow(kExercise);
    ASSERT_TRUE(runUntil([&] { return shown("CajaFiguras"); }, kQuestionFrames)) << logText(log);
    answer = gc().Respuesta;
    wrong = answer % 9 + 1;
  }
  game::GameController& gc() { return *game::GameController::instance; }
  // Log lines that say a question's picture was not shown.
  std::size_t picturesRefused() const {
    std::size_t n = 0;
    for (const auto& line : log.lines()) {
      if (line.text.find("El dibujo de la pregunta no se muestra") != std::string::npos) ++n;
    }
    return n;
  }

  ::testing::AssertionResult judge(int figure) {
    const std::int64_t before = db("SELECT count(*) FROM Respuestas");
    restFigureOn("Circulo", figure);
    const bool judged = runUntil([&] { return db("SELECT count(*) FROM Respuestas") > before; }, kAnswerFrames);
    liftFigure(figure);
    frame();
    if (judged) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "figure " << figure << " was not judged; log:\n" << logText(log);
  }

  engine::Renderer& draw(const char* picture = nullptr) {
    if (!renderer_) renderer_ = std::make_unique<engine::Renderer>(MESARION_BUILD_ASSETS, engine::Renderer::Options{});
    renderer_->drawScene(scene());
    if (const char* dir = std::getenv("MESARION_WRITE_SCREENSHOTS"); dir != nullptr && picture != nullptr) {
      renderer_->savePng(fs::path(dir) / (std::string(picture) + ".png"));
    }
    return *renderer_;
  }

  // The pictures the box holds on the screen now.
  std::vector<engine::SceneObject*> picturesShown() {
    std::vector<engine::SceneObject*> shownOnes;
    for (const auto& child : object("Dibujos").children()) {
      if (child->shownOnScreen()) shownOnes.push_back(child.get());
    }
    return shownOnes;
  }

  // What the pictures add to the drawing: the screen drawn with and without them,
  // compared on a grid of canvas pixels.
  struct Added {
    // Per expected place, how many changed pixels fall in it, and how many were looked at.
    std::vector<int> inPlace;
    std::vector<int> looked;
    // Changed pixels outside every place, and over the question's text and the circle.
    int elsewhere = 0;
    int overQuestion = 0;
    int overCircle = 0;
  };
  Added added(const std::vector<engine::Rect>& places) {
    constexpr int kStep = 3;
    // A picture's edge is smoothed over the pixel it ends in.
    constexpr float kEdge = 1.5F;
    const auto w = static_cast<int>(engine::Engine::kCanvasWidth);
    const auto h = static_cast<int>(engine::Engine::kCanvasHeight);
    std::vector<engine::Color> with;
    engine::Renderer& r = draw();
    for (int y = 0; y < h; y += kStep) {
      for (int x = 0; x < w; x += kStep) with.push_back(r.pixel(x, y));
    }
    const std::vector<engine::SceneObject*> pictures = picturesShown();
    for (auto* p : pictures) p->setShown(false);
    draw();
    for (auto* p : pictures) p->setShown(true);

    const engine::Rect question = object("Pregunta").worldRect();
    const engine::Rect circle = object("Circulo").worldRect();
    Added a;
    a.inPlace.assign(places.size(), 0);
    a.looked.assign(places.size(), 0);
    std::size_t i = 0;
    for (int y = 0; y < h; y += kStep) {
      for (int x = 0; x < w; x += kStep, ++i) {
        const engine::Vec2 p{static_cast<float>(x) + 0.5F, static_cast<float>(h - y) - 0.5F};
        const engine::Color now = r.pixel(x, y);
        const bool changed = !(now == with[i]);
        int place = -1;
        for (std::size_t k = 0; k < places.size(); ++k) {
          const engine::Rect& pl = places[k];
          if (engine::Rect{pl.left - kEdge, pl.bottom - kEdge, pl.right + kEdge, pl.top + kEdge}.contains(p)) {
            place = static_cast<int>(k);
            if (pl.contains(p)) ++a.looked[k];
          }
        }
        if (!changed) continue;
        if (place >= 0) {
          ++a.inPlace[static_cast<std::size_t>(place)];
        } else {
          ++a.elsewhere;
        }
        if (question.contains(p)) ++a.overQuestion;
        if (circle.contains(p)) ++a.overCircle;
      }
    }
    return a;
  }

  int answer = 0;
  int wrong = 0;

 private:
  std::unique_ptr<engine::Renderer> renderer_;
};

struct Counting {
  const char* name;
  const char* dibujo;
  int count;
};

class EveryPicture : public PictureQuestion, public ::testing::WithParamInterface<Counting> {};

// Each picture of the set, at a count that lays it out in one, two or three
// rows: drawn in the places the layout gives for the scene's box, each place
// filled, nothing drawn anywhere else, and nothing over the question or the circle.
TEST_P(EveryPicture, IsDrawnWhereTheLayoutSaysAndClearOfTheQuestionAndTheCircle) {
  const Counting& c = GetParam();
  setLevel1(c.dibujo);
  open(1);
  ASSERT_TRUE(shown("Dibujos"));
  ASSERT_EQ(picturesShown().size(), static_cast<std::size_t>(c.count));
  const std::vector<engine::Rect> places = game::dibujos::colocar(object("Dibujos").worldRect(), c.count);
  ASSERT_EQ(places.size(), static_cast<std::size_t>(c.count));

  const Added a = added(places);
  for (std::size_t k = 0; k < places.size(); ++k) {
    // A friendly flat drawing covers well over a third of its square.
    EXPECT_GT(a.inPlace[k] * 3, a.looked[k])
        << "place " << k << " is nearly empty: " << a.inPlace[k] << " of " << a.looked[k];
  }
  EXPECT_EQ(a.elsewhere, 0) << "drawn outside the layout's places";
  EXPECT_EQ(a.overQuestion, 0);
  EXPECT_EQ(a.overCircle, 0);

  // The box itself is clear of everything a child reads or uses.
  const engine::Rect box = object("Dibujos").worldRect();
  for (const char* path : {"Circulo", "Circulo/Indicacion", "Pregunta", "Corazones/Corazon1", "Corazones/Corazon2",
                           "Corazones/Corazon3", "Puntos", "Escuchar", "CajaFiguras", "Pista", "Pausa"}) {
    EXPECT_FALSE(box.overlaps(object(path).worldRect())) << "the pictures' box overlaps " << path;
  }
  EXPECT_LT(box.right, engine::Engine::kCanvasWidth - sim::VirtualTable::kTrayWidth);
  EXPECT_EQ(picturesRefused(), 0U);
}

INSTANTIATE_TEST_SUITE_P(PictureQuestion, EveryPicture,
                         ::testing::Values(Counting{"OneApple", "manzana:1", 1}, Counting{"TwoFish", "pez:2", 2},
                                           Counting{"ThreeStars", "estrella:3", 3},
                                           Counting{"FourBalls", "pelota:4", 4}, Counting{"FiveFlowers", "flor:5", 5},
                                           Counting{"SixDucks", "pato:6", 6}, Counting{"SevenCars", "coche:7", 7},
                                           Counting{"EightBalloons", "globo:8", 8}, Counting{"NineCats", "gato:9", 9}),
                         CaseName{});

struct BadValue {
  const char* name;
  const char* dibujo;
};

class ABadPictureValue : public PictureQuestion, public ::testing::WithParamInterface<BadValue> {};

// The question is asked and answered as ever, with no pictures, and the log says once why.
TEST_P(ABadPictureValue, ShowsNoPicturesSaysSoOnceAndTheQuestionStillWins) {
  setLevel1(GetParam().dibujo);
  open(1);
  frames(kFramesPerSecond);
  EXPECT_FALSE(shown("Dibujos"));
  EXPECT_TRUE(picturesShown().empty());
  EXPECT_EQ(picturesRefused(), 1U) << logText(log);
  ASSERT_TRUE(judge(answer));
  EXPECT_TRUE(gc().siguiente());
  EXPECT_EQ(level(1, "Estrellas"), 3);
  EXPECT_EQ(picturesRefused(), 1U);
}

INSTANTIATE_TEST_SUITE_P(PictureQuestion, ABadPictureValue,
                         ::testing::Values(BadValue{"UnknownName", "tigre:3"}, BadValue{"CountZero", "manzana:0"},
                                           BadValue{"CountTen", "manzana:10"}, BadValue{"Garbage", "%$@!:;x"},
                                           BadValue{"NoCount", "manzana"}, BadValue{"Negative", "pez:-2"}),
                         CaseName{});

// A question without a picture leaves no picture of the one before it.
TEST_F(PictureQuestion, TheNextQuestionWithoutAPictureShowsNone) {
  setLevel1("gato:9");
  shapeDatabase(
      "UPDATE Niveles SET Estado = 1 WHERE Actividad = 1 AND Nivel = 2;"
      "UPDATE TablaActividades SET Dibujo = '' WHERE Actividad = 1 AND NivelActividad = 2");
  open(1);
  ASSERT_EQ(picturesShown().size(), 9U);
  ASSERT_TRUE(judge(answer));
  engine->settings().set(keys::nivelActividad, 2);
  engine->loadSceneNow(kExercise);
  ASSERT_TRUE(runUntil([&] { return shown("CajaFiguras"); }, kQuestionFrames));
  EXPECT_FALSE(shown("Dibujos"));
  EXPECT_TRUE(picturesShown().empty());
}

// The hint: said after the miss's feedback, queued behind it so that the feedback
// is heard whole, and shown big between the question and the circle. A second
// miss does not say it again (it is still on the screen, and the repeat control
// says it after the question); a right answer then wins as ever.
TEST_F(PictureQuestion, AFirstMissShowsAndSaysTheHintAfterTheFeedback) {
  const std::string hint = "Cuéntalas una por una";
  setLevel1("manzana:4", hint);
  engine->settings().set(keys::numeroActividades, 4);
  shapeDatabase(
      "UPDATE RewardsUser SET Estado = 1;"
      "UPDATE TablaActividades SET Pregunta = '¿Cuántas manzanas hay?' WHERE Actividad = 1 AND NivelActividad = 1");
  open(1);
  EXPECT_FALSE(shown("Pista"));

  speaker.clear();
  ASSERT_TRUE(judge(wrong));
  ASSERT_TRUE(shown("Pista"));
  EXPECT_EQ(text("Pista/Texto"), hint);
  const auto said = speaker.requests();
  ASSERT_EQ(said.size(), 2U);
  EXPECT_EQ(said[0].text, "Sigue intentando, Respuesta incorrecta");
  EXPECT_TRUE(said[0].speakImmediately);
  EXPECT_EQ(said[1].text, hint);
  EXPECT_FALSE(said[1].speakImmediately) << "the hint would cut the feedback off";
  EXPECT_EQ(said[1].source, said[0].source);
  draw("ejercicio-pista");

  // Big, short and clear of the circle and of what is already on the screen.
  const engine::Rect bubble = object("Pista").worldRect();
  for (const char* path :
       {"Circulo", "Pregunta", "Corazones/Corazon1", "Corazones/Corazon3", "Puntos", "Dibujos", "Escuchar", "Pausa"}) {
    EXPECT_FALSE(bubble.overlaps(object(path).worldRect())) << "the hint overlaps " << path;
  }
  EXPECT_GE(object("Pista/Texto").getComponent<engine::Text>()->fontSize, 30);

  speaker.clear();
  ASSERT_TRUE(judge(wrong));
  for (const std::string& t : speaker.spokenTexts()) EXPECT_NE(t, hint) << "the hint was said again";
  EXPECT_TRUE(shown("Pista")) << "the hint went away while still useful";

  speaker.clear();
  ASSERT_TRUE(use("Escuchar", wrong, [&] { return !speaker.spokenTexts().empty(); }));
  frames(1);
  ASSERT_EQ(speaker.spokenTexts(), (std::vector<std::string>{"¿Cuántas manzanas hay?", hint}));
  EXPECT_FALSE(speaker.requests()[1].speakImmediately);

  ASSERT_TRUE(judge(answer));
  ASSERT_TRUE(runUntil([&] { return shown("PanelFinal"); }, kAnswerFrames)) << logText(log);
  EXPECT_FALSE(shown("Pista"));
  EXPECT_TRUE(gc().siguiente());
  EXPECT_EQ(gc().score(), 50);
  EXPECT_EQ(level(1, "Estrellas"), 1);
  EXPECT_EQ(level(1, "Record"), 50);
  EXPECT_EQ(stored(keys::DineroUsuario), 50);
  EXPECT_EQ(db("SELECT count(*) FROM Respuestas WHERE Correcta = 0"), 2);
}

struct HintSource {
  const char* name;
  const char* question;
  const char* activity;
  // What the child then reads and hears; '' for no hint.
  const char* hint;
};

class TheHint : public PictureQuestion, public ::testing::WithParamInterface<HintSource> {};

// The question's own hint, else its activity's; with neither, the miss is told as before.
TEST_P(TheHint, ComesFromTheQuestionElseItsActivity) {
  const HintSource& c = GetParam();
  setLevel1("", c.question);
  shapeDatabase(std::string("UPDATE Actividades SET Pista = '") + c.activity + "' WHERE id = 1");
  open(1);
  speaker.clear();
  ASSERT_TRUE(judge(wrong));
  EXPECT_EQ(text("Circulo/Indicacion"), "¡Sigue intentando!");
  if (*c.hint == '\0') {
    EXPECT_FALSE(shown("Pista"));
    EXPECT_EQ(speaker.spokenTexts(), (std::vector<std::string>{"Sigue intentando, Respuesta incorrecta"}));
  } else {
    EXPECT_TRUE(shown("Pista"));
    EXPECT_EQ(text("Pista/Texto"), c.hint);
    EXPECT_EQ(speaker.spokenTexts(), (std::vector<std::string>{"Sigue intentando, Respuesta incorrecta", c.hint}));
  }
}

INSTANTIATE_TEST_SUITE_P(PictureQuestion, TheHint,
                         ::testing::Values(HintSource{"TheQuestionsOwn", "Mira sus patas", "Piensa un poco",
                                                      "Mira sus patas"},
                                           HintSource{"TheActivitys", "", "Piensa un poco", "Piensa un poco"},
                                           HintSource{"None", "", "", ""}),
                         CaseName{});

// The longest kind of hint still reads big, inside its bubble.
TEST_F(PictureQuestion, ALongHintStaysBigInsideItsBubble) {
  const std::string hint = "Empieza por el número más grande y cuenta hacia adelante";
  setLevel1("", hint);
  open(1);
  ASSERT_TRUE(judge(wrong));
  ASSERT_EQ(text("Pista/Texto"), hint);
  const engine::Renderer::FittedText fitted = draw().fittedText(object("Pista/Texto"));
  EXPECT_GE(fitted.fontSize, 28) << "too small for a child to read";
  const engine::Rect bubble = object("Pista").worldRect();
  EXPECT_LE(fitted.size.x, bubble.width());
  EXPECT_LE(fitted.size.y, bubble.height());
}

// A replay starts without the hint, and its first miss gives it again.
TEST_F(PictureQuestion, AReplayGivesTheHintAgainAfterItsFirstMiss) {
  const std::string hint = "Cuéntalas una por una";
  setLevel1("pez:4", hint);
  engine->settings().set(keys::numeroActividades, 4);
  shapeDatabase("UPDATE RewardsUser SET Estado = 1");
  open(1);
  ASSERT_TRUE(judge(wrong));
  ASSERT_TRUE(judge(answer));
  ASSERT_TRUE(runUntil([&] { return shown("PanelFinal"); }, kAnswerFrames));
  ASSERT_TRUE(use("PanelFinal/Repetir", wrong, [&] { return !shown("PanelFinal"); }));
  EXPECT_FALSE(shown("Pista"));
  EXPECT_EQ(picturesShown().size(), 4U) << "the replay keeps the question's pictures";
  frames(kQuestionFrames);
  speaker.clear();
  ASSERT_TRUE(judge(wrong));
  EXPECT_TRUE(shown("Pista"));
  EXPECT_EQ(speaker.spokenTexts(), (std::vector<std::string>{"Sigue intentando, Respuesta incorrecta", hint}));
}

// The whole way by TUIO: from the level map into a counting question, its
// pictures drawn, the right figure, and the win.
TEST_F(PictureQuestion, FromTheMapToACountingQuestionAndItsWin) {
  setLevel1("manzana:4", "Cuéntalas una por una");
  shapeDatabase(
      "UPDATE TablaActividades SET Pregunta = '¿Cuántas manzanas hay?' WHERE Actividad = 1 AND NivelActividad = 1");
  engine->settings().set(keys::PrimerIngreso, 1);
  engine->loadSceneNow(kMap);
  frames(1);
  const auto& buttons = object("Niveles").children();
  ASSERT_FALSE(buttons.empty());
  restFigureOn(*buttons[0], 2);
  ASSERT_TRUE(waitForScene(kExercise, kDwellFrames));
  liftFigures();
  EXPECT_EQ(stored(keys::nivelActividad), 1);

  ASSERT_TRUE(runUntil([&] { return shown("CajaFiguras"); }, kQuestionFrames)) << logText(log);
  EXPECT_EQ(text("Pregunta"), "¿Cuántas manzanas hay?");
  ASSERT_EQ(picturesShown().size(), 4U);
  for (engine::SceneObject* p : picturesShown()) {
    EXPECT_EQ(p->getComponent<engine::Image>()->picture.name, "dibujo-manzana");
  }
  const std::vector<engine::Rect> places = game::dibujos::colocar(object("Dibujos").worldRect(), 4);
  const Added a = added(places);
  for (std::size_t k = 0; k < places.size(); ++k) EXPECT_GT(a.inPlace[k] * 3, a.looked[k]) << "apple " << k;
  EXPECT_EQ(a.elsewhere, 0);
  draw("ejercicio-dibujos");

  const int right = gc().Respuesta;
  ASSERT_EQ(right, 4);
  restFigureOn("Circulo", right);
  // The first answer of the game earns a badge, shown before the end panel.
  ASSERT_TRUE(runUntil([&] { return shown("PanelFinal") || shown("PanelMedalla"); }, kAnswerFrames)) << logText(log);
  for (int i = 0; i < 16 && shown("PanelMedalla"); ++i) {
    object("PanelMedalla").setShown(false);
    frames(1);
  }
  ASSERT_TRUE(runUntil([&] { return shown("PanelFinal"); }, kAnswerFrames));
  EXPECT_TRUE(gc().siguiente());
  EXPECT_FALSE(shown("Pista")) << "no miss, no hint";
  EXPECT_FALSE(shown("Dibujos")) << "the pictures stick out from under the end panel";
  EXPECT_EQ(level(1, "Estrellas"), 3);
  EXPECT_EQ(level(2, "Estado"), 1);
  EXPECT_EQ(stored(keys::DineroUsuario), 150);
  EXPECT_EQ(db("SELECT Correcta FROM Respuestas"), 1);
}

}  // namespace
}  // namespace mesarion::testing
