#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/PlayerKeys.h"
#include "navigation/GamePlay.h"
#include "navigation/LevelController.h"
#include "NavigationFixture.h"

namespace mesarion::testing {
namespace {

using ::testing::HasSubstr;
namespace keys = data::keys;

// The map as the game lays it out: a container with a grid, a button template of
// the expected shape (its selector fills in two frames), and two figures.
std::string mapScene(const std::string& buttonTemplate) {
  return R"({ "name": "mapa", "objects": [
    { "name": "Datos", "scripts": [ { "type": "ComandoDB" } ] },
    { "name": "Mapa", "scripts": [ { "type": "LevelController", "fields": {
        "nivelHijo": "BotonNivel", "padreNivel": "Niveles", "candado": "candado",
        "Estrellas": [ "estrellas-0", "estrellas-1", "estrellas-2", "estrellas-3" ] } } ] },
    { "name": "Niveles", "position": [640, 360], "size": [800, 400], "scale": [2, 2, 1],
      "layout": { "columns": 5, "cell": [150, 150], "spacing": [10, 10] } },
    )" + figureJson("1") +
         R"( ],
  "templates": { "BotonNivel": )" +
         buttonTemplate + " } }";
}

constexpr const char* kButton = R"({ "name": "BotonNivel", "size": [150, 150], "button": {},
    "collider": { "size": [110, 110] },
    "scripts": [ { "type": "GamePlay", "fields": { "LoadingBar": "BotonNivel/Barra",
        "TextIndicator": "BotonNivel/Porcentaje", "speed": 50, "id_scene": "scene1" } } ],
    "children": [
      { "name": "Fondo", "image": { "picture": "objetivo" } },
      { "name": "Numero", "text": { "text": "" } },
      { "name": "Estrellas", "image": { "picture": "estrellas-0" } },
      { "name": "Barra", "image": { "picture": "barra", "fill": "radial", "filled": 0 } },
      { "name": "Porcentaje", "text": { "text": "" } } ] })";

// Gives the selectors a scene to open. It is passed second to makeGame, which makes it index 1,
// the one a started level must reach.
constexpr const char* kExercise = R"({ "name": "ejercicio", "objects": [] })";

// Niveles rows: (id, Actividad, Estrellas, Nivel, Estado).
std::string levels(const std::string& values) {
  // The values are pasted in unescaped, so a test can pass several tuples at once or put text into
  // a number column on purpose.
  return "INSERT INTO Niveles (id, Actividad, Estrellas, Nivel, Estado) VALUES " + values + ";";
}

class LevelMap : public NavigationTest {
 protected:
  // The database has to exist before the scene loads, because the map makes its buttons from the
  // rows during the load.
  void open(const std::string& rows, const std::string& buttonTemplate = kButton) {
    makeGame({mapScene(buttonTemplate), kExercise}, rows);
    load(0);
  }
  // Lists the buttons in child order, which the tests match to row order. The pointers are
  // borrowed from the container, so fetch them again after a scene change.
  std::vector<engine::SceneObject*> buttons() {
    std::vector<engine::SceneObject*> out;
    for (const auto& c : object("Niveles").children()) out.push_back(c.get());
    return out;
  }
  // The indexes in these helpers follow kButton, and nothing is checked for null, so use them only
  // on buttons made from a well-formed template.
  static engine::Text& number(engine::SceneObject& b) { return *b.child(1)->getComponent<engine::Text>(); }
  static engine::Image& stars(engine::SceneObject& b) { return *b.child(2)->getComponent<engine::Image>(); }
  static engine::Image& pad(engine::SceneObject& b) { return *b.child(0)->getComponent<engine::Image>(); }
  static navigation::GamePlay& selector(engine::SceneObject& b) { return *b.getComponent<navigation::GamePlay>(); }
};

TEST_F(LevelMap, ShowsPlayableStarredAndLockedLevelsOfActivityOneOnly) {
  makeGame({mapScene(kButton), kExercise},
           levels("(1, 1, 0, 1, 1), (2, 2, 3, 1, 1), (3, 1, 2, 2, 1), (4, 1, 3, 3, 1), (5, 1, 0, 4, 0)"));
  settings().set(keys::Actividad, 2);  // never consulted
  load(0);
  const auto b = buttons();
  ASSERT_EQ(b.size(), 4U) << "the row of activity 2 gets no button";

  struct Expected {
    std::string number;
    std::string stars;
  };
  const std::vector<Expected> playable = {{"1", "estrellas-0"}, {"2", "estrellas-2"}, {"3", "estrellas-3"}};
  for (std::size_t i = 0; i < playable.size(); ++i) {
    SCOPED_TRACE("button " + std::to_string(i));
    EXPECT_EQ(number(*b[i]).text(), playable[i].number);
    EXPECT_TRUE(number(*b[i]).enabled());
    EXPECT_EQ(stars(*b[i]).picture.name, playable[i].stars);
    EXPECT_TRUE(stars(*b[i]).enabled());
    EXPECT_EQ(pad(*b[i]).picture.name, "objetivo");
    EXPECT_EQ(selector(*b[i]).nivel, std::stoi(playable[i].number));
    EXPECT_TRUE(selector(*b[i]).enabled());
    EXPECT_TRUE(b[i]->getComponent<engine::Button>()->enabled());
    EXPECT_EQ(b[i]->scale, (engine::Vec3{1, 1, 1})) << "placed under a scaled container";
  }

  engine::SceneObject& locked = *b[3];
  EXPECT_EQ(pad(locked).picture.name, "candado");
  EXPECT_FALSE(number(locked).enabled());
  EXPECT_FALSE(stars(locked).enabled());
  EXPECT_FALSE(locked.getComponent<engine::Button>()->enabled());
  EXPECT_FALSE(selector(locked).enabled());

  EXPECT_EQ(script<navigation::LevelController>("Mapa").nivel, 4) << "the level of the last row listed";
  EXPECT_TRUE(log.contains(engine::LogLevel::Debug, "2 - 2")) << "stars - level of each row";
  EXPECT_FALSE(log.contains(engine::LogLevel::Info, "2 - 2")) << "a line per row is for debugging";
  EXPECT_TRUE(log.contains(engine::LogLevel::Info, "Mapa (Actividad = 1): 4 niveles, abiertos 3")) << allLines();
  EXPECT_EQ(problems(), 0U) << allLines();
}

TEST_F(LevelMap, ARestingFigureOpensAPlayableLevelWithItsNumber) {
  open(levels("(1, 1, 1, 1, 1), (2, 1, 0, 2, 1)"));
  rest("1", *buttons()[1]);
  // Six frames are more than the fill takes, so the scene change has also happened by the time it
  // is checked.
  frames(6);
  EXPECT_EQ(game->engine->sceneIndex(), 1);
  EXPECT_EQ(settings().get(keys::nivelActividad), 2);
}

TEST_F(LevelMap, ALockedButtonIsInertUnderAFigureAndToTheMouse) {
  open(levels("(1, 1, 1, 1, 1), (2, 1, 0, 2, 0)"));
  engine::SceneObject& locked = *buttons()[1];
  rest("1", locked);
  frames(200);
  EXPECT_FLOAT_EQ(selector(locked).amount(), 0);
  EXPECT_FLOAT_EQ(locked.child(3)->getComponent<engine::Image>()->fill(), 0);
  EXPECT_EQ(game->engine->sceneIndex(), 0);
  EXPECT_FALSE(settings().has(keys::nivelActividad));

  // A control that reaches the locked selector anyway does not start the level.
  selector(locked).sceneChange();
  frames(1);
  EXPECT_EQ(game->engine->sceneIndex(), 0);
  EXPECT_FALSE(settings().has(keys::nivelActividad));
}

TEST_F(LevelMap, WithNoRowForActivityOneNoButtonIsMade) {
  // The table has rows, but both belong to activity 2, so this is an empty result and not an empty
  // table.
  open(levels("(1, 2, 3, 1, 1), (2, 2, 0, 2, 0)"));
  EXPECT_TRUE(buttons().empty());
  EXPECT_EQ(script<navigation::LevelController>("Mapa").nivel, 0);
  EXPECT_EQ(problems(), 0U) << allLines();
}

TEST_F(LevelMap, AnUnreadableRowIsLoggedAndSkipped) {
  open(levels("(1, 1, 0, 1, 1), (2, 1, 'muchas', 2, 1), (3, 1, 0, 3, 0)"));
  const auto b = buttons();
  ASSERT_EQ(b.size(), 2U);
  EXPECT_EQ(number(*b[0]).text(), "1");
  EXPECT_EQ(pad(*b[1]).picture.name, "candado");
  // The row reader's message is information, not an error.
  EXPECT_TRUE(
      log.contains(engine::LogLevel::Info, "A row of \"select * from Niveles where Actividad = 1\" cannot be read"))
      << allLines();
  EXPECT_EQ(problems(), 0U) << allLines();
  EXPECT_EQ(script<navigation::LevelController>("Mapa").nivel, 3);
}

TEST_F(LevelMap, AStarCountWithoutAPictureIsAnErrorAndTheButtonStaysPlayable) {
  // One count lies above the range 0 to 3 and the other below it, so both ends of the lookup are
  // tried.
  open(levels("(1, 1, 7, 1, 1), (2, 1, -1, 2, 1)"));
  const auto b = buttons();
  ASSERT_EQ(b.size(), 2U);
  for (engine::SceneObject* button : b) {
    EXPECT_EQ(stars(*button).picture.name, "estrellas-0") << "the template's picture is kept";
    EXPECT_TRUE(selector(*button).enabled());
  }
  EXPECT_EQ(number(*b[0]).text(), "1");
  EXPECT_TRUE(log.contains(engine::LogLevel::Error, "El nivel 1 tiene 7 estrellas")) << allLines();
  EXPECT_TRUE(log.contains(engine::LogLevel::Error, "El nivel 2 tiene -1 estrellas")) << allLines();
}

// One malformed template: name becomes the test's suffix through CaseName, and expected is the
// part of the error that tells this fault from the others.
struct BadTemplate {
  const char* name;
  const char* json;
  const char* expected;
};

class LevelMapTemplate : public LevelMap, public ::testing::WithParamInterface<BadTemplate> {};

TEST_P(LevelMapTemplate, IsRefusedNamingTheTemplate) {
  open(levels("(1, 1, 0, 1, 1), (2, 1, 0, 2, 1)"), GetParam().json);
  bool reported = false;
  for (const auto& line : log.lines()) {
    if (line.level != engine::LogLevel::Error) continue;
    EXPECT_THAT(line.text, HasSubstr("scene0.json: the template 'BotonNivel'"));
    EXPECT_THAT(line.text, HasSubstr(GetParam().expected));
    reported = true;
  }
  EXPECT_TRUE(reported) << allLines();
  for (engine::SceneObject* b : buttons()) EXPECT_FALSE(b->shownSelf()) << "no half-made button shows";
  EXPECT_LE(buttons().size(), 1U) << "the listing stops at the first button";
}

// Each case breaks one requirement. In ATextBeforeTheNumber the extra text sits inside child 0, so
// a search that takes the first text widget in depth order would find it before the number in
// child 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelMapTemplate,
    ::testing::Values(
        BadTemplate{"NoButtonWidget",
                    R"({ "name": "BotonNivel", "scripts": [ { "type": "GamePlay" } ], "children": [
                         { "image": {} }, { "text": {} }, { "image": {} } ] })",
                    "root has no button widget"},
        BadTemplate{"NoThirdChild",
                    R"({ "name": "BotonNivel", "button": {}, "scripts": [ { "type": "GamePlay" } ], "children": [
                         { "image": {} }, { "text": {} } ] })",
                    "root has no child 2"},
        BadTemplate{"NumberWithoutText",
                    R"({ "name": "BotonNivel", "button": {}, "scripts": [ { "type": "GamePlay" } ], "children": [
                         { "image": {} }, { "image": {} }, { "image": {} } ] })",
                    "child 1 has no text widget"},
        BadTemplate{"ATextBeforeTheNumber",
                    R"({ "name": "BotonNivel", "button": {}, "scripts": [ { "type": "GamePlay" } ], "children": [
                         { "image": {}, "children": [ { "text": {} } ] }, { "text": {} }, { "image": {} } ] })",
                    "text widget before child 1's"},
        BadTemplate{"NoSelector",
                    R"({ "name": "BotonNivel", "button": {}, "children": [
                         { "image": {} }, { "text": {} }, { "image": {} } ] })",
                    "holds no GamePlay selector"}),
    CaseName());

TEST_F(LevelMap, AMisnamedTemplateIsReportedEvenWithoutRows) {
  const std::string scene = mapScene(kButton);
  std::string misnamed = scene;
  // 25 is the length of the text being replaced, quotes, colon and space included. If mapScene's
  // spacing changes, find fails and replace throws, so the test cannot go on with an unchanged
  // scene.
  misnamed.replace(misnamed.find("\"nivelHijo\": \"BotonNivel\""), 25, "\"nivelHijo\": \"BotonNivle\"");
  makeGame({misnamed});
  load(0);
  EXPECT_TRUE(log.contains(engine::LogLevel::Error, "the template 'BotonNivle' does not exist")) << allLines();
}

}  // namespace
}  // namespace mesarion::testing
