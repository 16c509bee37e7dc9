#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "data/PlayerKeys.h"
#include "navigation/RewardStats.h"
#include "navigation/Timer.h"
#include "NavigationFixture.h"

namespace mesarion::testing {
namespace {

namespace keys = data::keys;

// The script and the text it writes to sit on the same object: the field "Tiempo" refers to
// "Reloj" by name.
constexpr const char* kTimerScene = R"({ "objects": [
  { "name": "Reloj", "text": { "text": "" }, "scripts": [ { "type": "Timer", "fields": { "Tiempo": "Reloj", "timer": 30 } } ] } ] })";

class SmallScripts : public NavigationTest {
 protected:
  std::string text(const std::string& path) { return object(path).getComponent<engine::Text>()->text(); }
};

// At 1/60 s a frame, the first frame leaves 30 - 1/60 = 29.98, shown as "30". After 600 frames in
// all 20 is left, and after 1800 nothing; the 300 frames that follow must change neither the text
// nor the field.
TEST_F(SmallScripts, ACountdownOfThirtyShowsWholeSecondsAndStopsAtZero) {
  makeGame({kTimerScene});
  load(0);
  frames(1);
  EXPECT_EQ(text("Reloj"), "30") << "29.98 rounds to 30";
  // One less than ten seconds, because the frame above already counts.
  frames(60 * 10 - 1);
  EXPECT_EQ(text("Reloj"), "20");
  frames(60 * 20);
  EXPECT_EQ(text("Reloj"), "0");
  frames(60 * 5);
  EXPECT_EQ(text("Reloj"), "0") << "a child counting along never sees a number below zero";
  // The field itself is compared with exactly zero, so it has to be clamped and not merely shown
  // as "0".
  EXPECT_EQ(script<navigation::Timer>("Reloj").timer, 0.0F);
}

// A countdown told to go on opens its scene once, when it reaches 0, and not
// before; one that starts at or below 0 goes on at its first frame.
struct GoingOn {
  const char* name;
  float start;
  int framesBefore;  // frames that still show the countdown
};

class CountdownGoesOn : public SmallScripts, public ::testing::WithParamInterface<GoingOn> {};

TEST_P(CountdownGoesOn, OpensItsSceneOnceAtZero) {
  const GoingOn& c = GetParam();
  const std::string scene = R"({ "objects": [ { "name": "Reloj", "text": { "text": "" }, "scripts": [ { "type": "Timer",
      "fields": { "Tiempo": "Reloj", "timer": )" +
                            std::to_string(c.start) + R"(, "seguirAlTerminar": true, "id_scene": "scene1" } } ] } ] })";
  makeGame({scene, R"({ "name": "destino", "objects": [] })"});
  load(0);
  frames(c.framesBefore);
  EXPECT_EQ(game->engine->sceneIndex(), 0) << "the countdown went on before 0";
  // Sixty frames of 1/60 s add up to a hair under a second in floats.
  frames(4);
  EXPECT_EQ(game->engine->sceneIndex(), 1);
  frames(60);
  EXPECT_EQ(log.count("Escena 1: destino"), 1U) << allLines();
}

INSTANTIATE_TEST_SUITE_P(Cases, CountdownGoesOn,
                         ::testing::Values(GoingOn{"TwoSeconds", 2.0F, 118}, GoingOn{"StartsAtZero", 0.0F, 0},
                                           GoingOn{"StartsBelowZero", -3.0F, 0}),
                         CaseName());

struct Rounding {
  const char* name;
  float value;
  const char* shown;
};

class WholeNumber : public ::testing::TestWithParam<Rounding> {};

TEST_P(WholeNumber, RoundsToTheNearestWholeNumber) {
  EXPECT_EQ(navigation::wholeNumber(GetParam().value), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WholeNumber,
    ::testing::Values(Rounding{"UpFromNineSix", 9.6F, "10"}, Rounding{"DownFromNineFour", 9.4F, "9"},
                      Rounding{"HalfAwayFromZero", 2.5F, "3"}, Rounding{"NegativeHalfAwayFromZero", -2.5F, "-3"},
                      Rounding{"SmallNegativeIsPlainZero", -0.4F, "0"},
                      Rounding{"NotANumberIsZero", std::nanf(""), "0"},
                      Rounding{"HugeIsClamped", -std::numeric_limits<float>::infinity(), "-9223372036854775807"}),
    CaseName());

constexpr const char* kResetScene = R"({ "name": "reinicio", "objects": [
  { "name": "Datos", "scripts": [ { "type": "ComandoDB" } ] },
  { "name": "Reinicio", "scripts": [ { "type": "ControlReinicio" } ] } ] })";

TEST_F(SmallScripts, TheResetWipesEverySettingAndLeavesTheDatabaseAlone) {
  makeGame({kResetScene},
           "INSERT INTO Niveles (Actividad, Estrellas, Nivel, Estado) VALUES (1, 3, 1, 1), (1, 2, 2, 1), (1, 0, 3, 1);"
           "INSERT INTO RewardsUser (id, Nombre, Descripcion, Imagen, Estado) VALUES (1, 'n', 'd', 1, 1);"
           "INSERT INTO ProductosTienda (id, Nombre, Precio, EstadoProducto) VALUES (1, 'Gato', 100, 1);");
  for (std::string_view key : {keys::PrimerIngreso, keys::DineroUsuario, keys::numeroActividades, keys::nivelActividad,
                               keys::Actividad, keys::idAvatar}) {
    settings().set(key, 3);
  }
  const std::string before = readBytes(game->assets / "db/Mesarion.db");

  for (int visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE("visit " + std::to_string(visit));
    log.clear();
    load(0);
    for (std::string_view key : {keys::PrimerIngreso, keys::DineroUsuario, keys::numeroActividades,
                                 keys::nivelActividad, keys::Actividad, keys::idAvatar}) {
      EXPECT_FALSE(settings().has(key)) << key;
    }
    EXPECT_EQ(log.count("Reinicio: se borraron las monedas, el avatar en uso y las elecciones del jugador"), 1U)
        << allLines();
    EXPECT_EQ(query("SELECT sum(Estrellas) FROM Niveles"), 5);
    EXPECT_EQ(query("SELECT count(*) FROM Niveles WHERE Estado = 1"), 3);
    EXPECT_EQ(query("SELECT Estado FROM RewardsUser WHERE id = 1"), 1);
    EXPECT_EQ(query("SELECT EstadoProducto FROM ProductosTienda WHERE id = 1"), 1);
    EXPECT_EQ(readBytes(databaseCopy()), before) << "the copy is the packaged file, byte for byte";
  }
}

// The second badge leaves out "id" and "nombre" to show what their defaults produce. Both badges
// write to the same text object.
constexpr const char* kBadgeScene = R"({ "objects": [
  { "name": "Descripcion", "text": { "text": "" } },
  { "name": "Medalla", "position": [100, 100], "size": [80, 80],
    "button": { "onClick": [ { "target": "Medalla", "script": "RewardStats", "method": "MostrarDescripción" } ] },
    "scripts": [ { "type": "RewardStats", "fields": { "id": 1, "nombre": "Primer paso",
        "descripcion": "¡Respondiste tu primera pregunta!", "TextoDescripcion": "Descripcion" } } ] },
  { "name": "SinNombre", "position": [300, 100], "size": [80, 80],
    "button": { "onClick": [ { "target": "SinNombre", "script": "RewardStats", "method": "MostrarDescripción" } ] },
    "scripts": [ { "type": "RewardStats", "fields": { "descripcion": "Sin nombre", "TextoDescripcion": "Descripcion" } } ] } ] })";

TEST_F(SmallScripts, ABadgeShowsItsNameAndDescriptionOnTwoLines) {
  makeGame({kBadgeScene});
  load(0);
  ASSERT_TRUE(click(object("Medalla")));
  EXPECT_EQ(text("Descripcion"), "Medalla: Primer paso\n¡Respondiste tu primera pregunta!");
  // The new text replaces the first one whole. With no name, the prefix and its trailing space
  // remain on the first line.
  ASSERT_TRUE(click(object("SinNombre")));
  EXPECT_EQ(text("Descripcion"), "Medalla: \nSin nombre");
}

}  // namespace
}  // namespace mesarion::testing
