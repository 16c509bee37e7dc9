#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/ComandoDB.h"
#include "data/PlayerKeys.h"
#include "engine/SceneLoader.h"
#include "navigation/DwellSelector.h"
#include "tracking/FiducialController.h"
#include "tracking/TuioManager.h"
#include "NavigationFixture.h"

namespace mesarion::testing {
namespace {

namespace fs = std::filesystem;
namespace keys = data::keys;

// The navigation scenes at their indices; the exercise (index 3) is stood in for
// by an empty scene, since its scripts live in another library.
const std::vector<std::string> kSceneFiles = {"menu.json",   "mapa.json",     "avatar.json",   "",
                                              "tienda.json", "reinicio.json", "perfiles.json", "actividades.json"};
constexpr int kChoice = 7;
// Has to match the position of the empty entry in kSceneFiles, since list positions become scene
// indices.
constexpr int kExercise = 3;

// The real scene files, art and packaged database of the build tree, seen
// through a folder with its own scene list.
class RealScenes : public ::testing::Test {
 protected:
  RealScenes() {
    // The figures connect the tangible input: on a port of the system's choosing here.
    CorvelleLibrary::TuioManager::Instance().TuioPort(0);
    const fs::path built(MESARION_BUILD_ASSETS);
    fs::create_directories(assets.path() / "scenes");
    fs::create_directory_symlink(built / "art", assets / "art");
    fs::create_directory_symlink(built / "db", assets / "db");
    fs::create_directory_symlink(built / "scenes/parts", assets.path() / "scenes/parts");
    // The shipped list's colours and templates, with the stand-in under the exercise's name.
    nlohmann::json index = engine::SceneLoader::readJsonFile((built / "scenes/index.json").string());
    index["scenes"] = nlohmann::json::array();
    for (std::size_t i = 0; i < kSceneFiles.size(); ++i) {
      std::string file = kSceneFiles[i];
      if (file.empty()) {
        file = "ejercicio.json";
        assets.write("scenes/" + file, R"({ "name": "ejercicio", "objects": [] })");
      } else {
        fs::create_symlink(built / "scenes" / file, assets.path() / "scenes" / file);
      }
      index["scenes"].push_back(file);
    }
    assets.write("scenes/index.json", index.dump());
    engine =
        std::make_unique<engine::Engine>(engine::Platform(assets.path(), data.path()),
                                         std::make_unique<engine::Settings>(data / engine::Settings::kFileName), audio);
    engine->loadSceneList();
    engine->services().provide<speech::Speaker>(&speaker);
  }
  ~RealScenes() override {
    engine.reset();
    CorvelleLibrary::TuioManager::DestroyInstance();
  }

  engine::Scene& scene() { return *engine->scene(); }
  // Throws on a wrong path, which GoogleTest reports as a failure of that test with the path in
  // the message, instead of a crash on a null pointer.
  engine::SceneObject& object(const std::string& path) {
    engine::SceneObject* o = scene().find(path);
    if (o == nullptr) throw std::runtime_error("no object at " + path);
    return *o;
  }
  // The path has to name the object that carries the text widget itself; children are not
  // searched.
  std::string text(const std::string& path) { return object(path).getComponent<engine::Text>()->text(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine->tick(kFrame);
  }
  // Figure 1 as its marker would make it: shown, its collider on, resting on
  // `target`. Its controller is switched off, or it would hide the figure again
  // for want of a marker on the table.
  void rest(const engine::SceneObject& target) {
    // Needs a loaded scene, and has to be called again after a scene change, since the figure
    // belongs to the current scene.
    engine::SceneObject& figure = object("1");
    figure.getComponent<tracking::FiducialController>()->setEnabled(false);
    figure.getComponent<engine::Collider>()->setEnabled(true);
    figure.setWorldPosition(target.worldPosition());
  }
  // Counts over the whole capture, which starts before the engine is built, so trouble while
  // reading the scene list shows up here too.
  std::size_t problems() const { return problemCount(log); }
  std::string allLines() const { return logText(log); }

  static constexpr float kFrame = 1.0F / 60.0F;

  engine::log::Capture log;
  TempDir assets;
  TempDir data;
  engine::SilentAudioOutput audio;
  speech::RecordingSpeaker speaker;
  std::unique_ptr<engine::Engine> engine;
};

class EveryScene : public RealScenes, public ::testing::WithParamInterface<int> {};

// Sixty frames are one second of play, so faults that appear only while scripts update are caught
// as well as those of loading. The figures are looked up by the names "1" to "9".
TEST_P(EveryScene, LoadsAndRunsWithoutWarningsOrErrors) {
  engine->loadSceneNow(GetParam());
  frames(60);
  EXPECT_EQ(engine->sceneIndex(), GetParam());
  EXPECT_EQ(problems(), 0U) << allLines();
  EXPECT_NE(scene().mainCamera(), nullptr);
  for (int figure = 1; figure <= 9; ++figure) EXPECT_NE(scene().find(std::to_string(figure)), nullptr);
}

TEST_P(EveryScene, EveryTargetFillsInAboutOneAndAHalfSecondsAndShowsItsProgress) {
  engine->loadSceneNow(GetParam());
  std::vector<navigation::DwellSelector*> targets;
  scene().forEachObject([&](engine::SceneObject& o) {
    for (const auto& c : o.components()) {
      // The cast also accepts classes derived from DwellSelector. Disabled selectors are left out.
      if (auto* t = dynamic_cast<navigation::DwellSelector*>(c.get()); t != nullptr && t->enabled()) {
        targets.push_back(t);
      }
    }
  });
  for (navigation::DwellSelector* t : targets) {
    // Only targets with a collider are filled by figures; others are controls.
    if (t->sceneObject().getComponent<engine::Collider>() == nullptr) continue;
    SCOPED_TRACE(t->sceneObject().name());
    // A target gains fillSpeed() + kFrame in each frame, so the full value divided by that sum,
    // rounded up, is the number of frames needed. The tolerance of 0.1 s around 1.5 s allows
    // roughly 84 to 96 frames at 60 per second.
    const float framesToFill = std::ceil(navigation::DwellSelector::kFull / (t->fillSpeed() + kFrame));
    EXPECT_NEAR(framesToFill / 60.0F, 1.5F, 0.1F);
    EXPECT_NE(t->LoadingBar, nullptr);
    EXPECT_NE(t->TextIndicator, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, EveryScene, ::testing::Values(0, 1, 2, 4, 5, kChoice),
                         [](const ::testing::TestParamInfo<int>& c) {
                           return fs::path(kSceneFiles[static_cast<std::size_t>(c.param)]).stem().string();
                         });

// One way out of a scene: load `from`, use the object at path `control`, and expect scene `to`.
// CaseName() makes the test name from `name`.
struct Route {
  const char* name;
  int from;
  const char* control;
  bool rest;  // a figure on it, else a click
  int to;
};

class Routes : public RealScenes, public ::testing::WithParamInterface<Route> {};

TEST_P(Routes, LeadWhereTheirLabelsSay) {
  const Route& r = GetParam();
  engine->loadSceneNow(r.from);
  // One tick lets the scene's scripts run before the control is looked up and used.
  frames(1);
  engine::SceneObject& control = object(r.control);
  if (r.rest) {
    rest(control);
    frames(95);  // about 1.5 s, and a little more
  } else {
    const engine::Vec3 p = control.worldPosition();
    // Stops here if no button was hit, so a misplaced control is not mistaken for a wrong
    // destination.
    ASSERT_TRUE(engine->click({p.x, p.y}));
    frames(1);
  }
  EXPECT_EQ(engine->sceneIndex(), r.to);
  EXPECT_EQ(problems(), 0U) << allLines();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Routes,
    ::testing::Values(
        Route{"MenuPlayByFigure", 0, "Jugar", true, kChoice}, Route{"MenuPlayByClick", 0, "Jugar", false, kChoice},
        Route{"ChoiceFirstActivityByFigure", kChoice, "Actividades/BotonActividad", true, 1},
        Route{"ChoiceFirstActivityByClick", kChoice, "Actividades/BotonActividad", false, 1},
        Route{"ChoiceBackByClick", kChoice, "Inicio", false, 0}, Route{"MenuAvatarByFigure", 0, "Avatar", true, 2},
        Route{"MenuAvatarByClick", 0, "Avatar", false, 2}, Route{"MenuStoreByFigure", 0, "Tienda", true, 4},
        Route{"MenuStoreByClick", 0, "Tienda", false, 4}, Route{"MapBackByFigure", 1, "Menu", true, 0},
        Route{"MapBackByClick", 1, "Inicio", false, 0},
        Route{"MapFirstLevelByFigure", 1, "Niveles/BotonNivel", true, kExercise},
        Route{"AvatarBackByFigure", 2, "Menu", true, 0}, Route{"AvatarBackByClick", 2, "Inicio", false, 0},
        Route{"StoreBackByFigure", 4, "Menu", true, 0}, Route{"StoreBackByClick", 4, "Inicio", false, 0},
        Route{"ResetBackByFigure", 5, "Menu", true, 0}, Route{"ResetBackByClick", 5, "Inicio", false, 0}),
    CaseName());

TEST_F(RealScenes, TheMenuExplainsTangibleInterfacesUnderAFigure) {
  engine->loadSceneNow(0);
  rest(object("Explicacion"));
  frames(95);
  ASSERT_EQ(speaker.spokenTexts().size(), 1U);
  EXPECT_THAT(speaker.spokenTexts()[0], ::testing::StartsWith("Juegas con figuras de verdad"));
  EXPECT_EQ(engine->sceneIndex(), 0);
}

TEST_F(RealScenes, TheMenuAsksBeforeItOpensTheReset) {
  engine->loadSceneNow(0);
  engine->settings().set(keys::DineroUsuario, 300);
  const auto clickOn = [&](const std::string& path) {
    const engine::Vec3 p = object(path).worldPosition();
    ASSERT_TRUE(engine->click({p.x, p.y})) << path;
    frames(1);
  };
  clickOn("Reiniciar");
  EXPECT_TRUE(object("PanelReinicio").shownSelf());
  clickOn("PanelReinicio/No");
  EXPECT_FALSE(object("PanelReinicio").shownSelf());
  EXPECT_EQ(engine->sceneIndex(), 0);
  clickOn("Reiniciar");
  clickOn("PanelReinicio/Si");
  EXPECT_EQ(engine->sceneIndex(), 5);
  EXPECT_FALSE(engine->settings().has(keys::DineroUsuario));
}

// Level one shows its number in child 1, while level two shows the lock picture in child 0, so
// only the first level is open in the packaged database.
TEST_F(RealScenes, TheMapOfTheShippedDatabaseOpensWithLevelOne) {
  engine->loadSceneNow(1);
  const auto& buttons = object("Niveles").children();
  ASSERT_EQ(buttons.size(), 15U);
  EXPECT_EQ(buttons[0]->child(1)->getComponent<engine::Text>()->text(), "1");
  EXPECT_EQ(buttons[1]->child(0)->getComponent<engine::Image>()->picture.name, "candado");
}

TEST_F(RealScenes, TheStoreOfTheShippedDatabaseListsFiveAvatars) {
  engine->loadSceneNow(4);
  EXPECT_EQ(object("Productos").childCount(), 5U);
  EXPECT_EQ(text("Dinero/Valor"), "0");
}

// With no money stored this screen shows "000", whereas the store shows "0" for the same missing
// key.
TEST_F(RealScenes, TheAvatarScreenOfAFreshGameShowsNoProgress) {
  engine->loadSceneNow(2);
  EXPECT_EQ(text("Progreso/Leyenda"), "Progreso: 0%");
  EXPECT_EQ(text("Rango/Valor"), "Novato");
  EXPECT_EQ(text("Dinero/Valor"), "000");
  EXPECT_TRUE(object("Avatar").getComponent<engine::Image>()->enabled());
}

TEST_F(RealScenes, TheAvatarScreenShowsTheAppliedAvatarOnArrival) {
  engine->settings().set(keys::idAvatar, 2);
  engine->settings().set(keys::DineroUsuario, 40);
  engine->loadSceneNow(2);
  EXPECT_FALSE(object("Avatar").getComponent<engine::Image>()->enabled());
  EXPECT_TRUE(object("Avatares/Avatar3").shownSelf());
  EXPECT_FALSE(object("Avatares/Avatar1").shownSelf());
  EXPECT_EQ(text("Dinero/Valor"), "40");
}

}  // namespace
}  // namespace mesarion::testing
