// A table has no mouse: every control of every screen is used by a figure resting
// on it, as a click would use it, with the targets' ring; and one figure resting
// on a control touches no other target.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/PlayerKeys.h"
#include "engine/Collider.h"
#include "game/DetectorRespuesta.h"
#include "game/GameController.h"
#include "navigation/DwellSelector.h"
#include "TableFixture.h"

namespace mesarion::testing {
namespace {

namespace fs = std::filesystem;
namespace keys = data::keys;

// The first product card's buy control, named for what it does next.
constexpr const char* kFirstCard = "Productos/TarjetaProducto/Comprar";
// The card's control answers to this name only once the product is bought, which is why the
// StoreApply case buys first.
constexpr const char* kFirstCardBought = "Productos/TarjetaProducto/Aplicar";

// The helpers are public because the table's free functions and lambdas call them from outside the
// class.
class RestingControls : public TableFixture {
 public:
  // Both settings must be stored before the scene loads. The wait ends when CajaFiguras shows, and
  // a timeout fails the test but returns only from this helper, so the caller carries on.
  void openExercise() {
    engine->settings().set(keys::PrimerIngreso, 1);
    engine->settings().set(keys::nivelActividad, 1);
    engine->loadSceneNow(kExercise);
    ASSERT_TRUE(runUntil([&] { return shown("CajaFiguras"); }, kQuestionFrames)) << logText(log);
  }
  // The result is dereferenced unchecked, so call this only while the exercise scene is loaded.
  game::DetectorRespuesta& circle() { return *scene().findScript<game::DetectorRespuesta>(); }
  // Figure 1 rests on a control long enough to use it, and stays.
  void restOn(const std::string& path) {
    restFigureOn(path);
    frames(kDwellFrames);
  }
};

// One row of the table below. The two steps are plain function pointers, so their lambdas cannot
// capture anything and must work through the fixture they are given.
struct Control {
  const char* name;
  int scene;
  const char* control;
  // Before the control is used: what the scene needs to show it.
  void (*prepare)(RestingControls&);
  // What must hold once the figure has rested for the full dwell time, with the figure still in
  // place.
  void (*check)(RestingControls&);
};

// For controls that show as soon as the scene is loaded; it keeps prepare callable in every row.
void nothing(RestingControls&) {}
// The panel is opened with a click so that the figure's first rest is on the control under test.
void askReset(RestingControls& t) { ASSERT_TRUE(t.click("Reiniciar")); }
void pause(RestingControls& t) { ASSERT_TRUE(t.click("Pausa")); }
void goHome(RestingControls& t) { EXPECT_EQ(t.engine->sceneIndex(), kMenu); }

class EveryControl : public RestingControls, public ::testing::WithParamInterface<Control> {};

TEST_P(EveryControl, IsUsedByAFigureRestingOnIt) {
  const Control& c = GetParam();
  // Stored before the scene opens, so the store has money to spend and the reset cases have a
  // value to keep or erase.
  engine->settings().set(keys::DineroUsuario, 1000);
  // The exercise needs its settings and a wait for the question, where the other scenes are ready
  // after one frame.
  if (c.scene == kExercise) {
    openExercise();
  } else {
    engine->loadSceneNow(c.scene);
    frame();
  }
  c.prepare(*this);
  // Lets a panel opened by prepare go through a frame before the figure arrives.
  frame();
  restOn(c.control);
  c.check(*this);
  EXPECT_EQ(problemCount(log), 0U) << logText(log);
}

const Control kControls[] = {
    {"MenuResetAsks", kMenu, "Reiniciar", nothing, [](RestingControls& t) { EXPECT_TRUE(t.shown("PanelReinicio")); }},
    {"MenuResetNo", kMenu, "PanelReinicio/No", askReset,
     [](RestingControls& t) {
       EXPECT_FALSE(t.shown("PanelReinicio"));
       EXPECT_EQ(t.engine->sceneIndex(), kMenu);
       EXPECT_EQ(t.stored(keys::DineroUsuario), 1000);
     }},
    {"MenuResetYes", kMenu, "PanelReinicio/Si", askReset,
     [](RestingControls& t) {
       EXPECT_EQ(t.engine->sceneIndex(), kReset);
       EXPECT_FALSE(t.engine->settings().has(keys::DineroUsuario));
     }},
    {"ExercisePause", kExercise, "Pausa", nothing,
     [](RestingControls& t) {
       EXPECT_TRUE(t.shown("PanelPausa"));
       EXPECT_TRUE(t.circle().enPausa());
     }},
    {"ExercisePauseGoOn", kExercise, "PanelPausa/Seguir", pause,
     [](RestingControls& t) {
       EXPECT_FALSE(t.shown("PanelPausa"));
       EXPECT_FALSE(t.circle().enPausa());
     }},
    {"ExercisePauseToMenu", kExercise, "PanelPausa/Menu", pause, goHome},
    {"ExerciseHearTheQuestionAgain", kExercise, "Escuchar", [](RestingControls& t) { t.speaker.clear(); },
     [](RestingControls& t) {
       ASSERT_FALSE(t.speaker.spokenTexts().empty());
       EXPECT_EQ(t.speaker.spokenTexts().back(), game::GameController::instance->Pregunta);
     }},
    {"ExerciseBadgePanelClose", kExercise, "PanelMedalla/Cerrar",
     [](RestingControls& t) { t.object("PanelMedalla").setShown(true); },
     [](RestingControls& t) { EXPECT_FALSE(t.shown("PanelMedalla")); }},
    {"ExerciseEndPanelToMap", kExercise, "PanelFinal/Mapa",
     [](RestingControls&) { game::GameController::instance->MostrarPanel(); },
     [](RestingControls& t) { EXPECT_EQ(t.engine->sceneIndex(), kMap); }},
    {"StoreBuy", kStore, kFirstCard, nothing,
     [](RestingControls& t) {
       EXPECT_EQ(t.text(kFirstCardBought), "Aplicar");
       EXPECT_EQ(t.db("SELECT EstadoProducto FROM ProductosTienda WHERE id = 1"), 1);
       EXPECT_EQ(t.stored(keys::DineroUsuario), 1000 - t.db("SELECT Precio FROM ProductosTienda WHERE id = 1"));
       EXPECT_FALSE(t.engine->settings().has(keys::idAvatar)) << "a figure that stays buys, and only buys";
     }},
    {"StoreApply", kStore, kFirstCardBought,
     [](RestingControls& t) {
       t.restOn(kFirstCard);
       t.liftFigures();
       t.frames(2);
     },
     [](RestingControls& t) {
       EXPECT_EQ(t.stored(keys::idAvatar), 0);
       EXPECT_EQ(t.db("SELECT COUNT(*) FROM ProductosTienda WHERE EstadoProducto = 1"), 1);
     }},
    {"AvatarMedalText", kAvatarScreen, "Medallas/Medalla1",
     [](RestingControls& t) { t.object("Medallas/Medalla1").setShown(true); },
     [](RestingControls& t) {
       EXPECT_EQ(t.text("Descripcion"), "Medalla: Primer paso\n¡Respondiste tu primera pregunta!");
     }},
    {"AvatarMoneyAndAvatar", kAvatarScreen, "Avatar",
     [](RestingControls& t) {
       t.engine->settings().set(keys::DineroUsuario, 40);
       t.engine->settings().set(keys::idAvatar, 2);
     },
     [](RestingControls& t) {
       EXPECT_EQ(t.text("Dinero/Valor"), "40");
       EXPECT_TRUE(t.shown("Avatares/Avatar3"));
     }},
    {"MapHome", kMap, "Inicio", nothing, goHome},
    {"AvatarHome", kAvatarScreen, "Inicio", nothing, goHome},
    {"StoreHome", kStore, "Inicio", nothing, goHome},
    {"ResetHome", kReset, "Inicio", nothing, goHome},
};

// CaseName takes each suffix from the row, so a failure is listed by its control, such as
// StoreBuy.
INSTANTIATE_TEST_SUITE_P(Table, EveryControl, ::testing::ValuesIn(kControls), CaseName());

// Every scene of the list with its templates made once more, as the scripts
// that build screens from them would.
class SceneControls : public RestingControls, public ::testing::WithParamInterface<int> {
 protected:
  // The parameter serves both as the scene to load and as the position in the scene list, so the
  // scene constants must follow the order of index.json.
  void SetUp() override {
    if (GetParam() == kExercise) {
      openExercise();
    } else {
      engine->loadSceneNow(GetParam());
    }
    const nlohmann::json list = readJson(fs::path(MESARION_BUILD_ASSETS) / "scenes/index.json");
    const nlohmann::json file = readJson(fs::path(MESARION_BUILD_ASSETS) / "scenes" /
                                         list.at("scenes").at(static_cast<std::size_t>(GetParam())).get<std::string>());
    // The name matters: the overlap test recognises template copies by this parent.
    engine::SceneObject& holder = scene().createObject("Plantillas");
    if (file.contains("templates")) {
      // Buttons that exist only in templates would otherwise escape both tests, because nothing
      // here makes a script build them.
      for (const auto& [name, description] : file["templates"].items()) scene().instantiate(name, holder);
    }
    const auto* figure = object("1").getComponent<engine::Collider>();
    // A fatal failure in SetUp keeps the test body from running, so figureHalf is not used unset.
    ASSERT_NE(figure, nullptr);
    figureHalf = {figure->size.x * 0.5F, figure->size.y * 0.5F};
  }
  // If the file cannot be opened the parser gets empty input and throws, which fails the test.
  static nlohmann::json readJson(const fs::path& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in);
  }
  // Where the centre of a figure touching the collider may lie.
  engine::Rect reach(const engine::Collider& c) const {
    // Grows the collider by half a figure on each side. With a figure 60 wide, a collider from 100
    // to 200 reaches from 70 to 230.
    const engine::Rect r = c.worldBounds();
    return {r.left - figureHalf.x, r.bottom - figureHalf.y, r.right + figureHalf.x, r.top + figureHalf.y};
  }
  // Climbs to the root and joins the names with slashes, outermost first, so a failure tells apart
  // controls that share a name.
  std::string pathOf(const engine::SceneObject& o) const {
    return o.parent() == nullptr ? o.name() : pathOf(*o.parent()) + "/" + o.name();
  }

  // Half the width and height of figure 1's collider, which stands for every figure in these
  // checks.
  engine::Vec2 figureHalf;
};

TEST_P(SceneControls, EveryButtonHasARestToPressCompanionCoveringIt) {
  std::size_t buttons = 0;
  scene().forEachObject([&](engine::SceneObject& o) {
    const auto* button = o.getComponent<engine::Button>();
    // A switched-off control (a locked level) is reached neither way.
    if (button == nullptr || !button->enabled()) return;
    ++buttons;
    SCOPED_TRACE(pathOf(o));
    const auto* box = o.getComponent<engine::Collider>();
    // A fatal check inside the lambda leaves only this call, so the remaining buttons are still
    // visited.
    ASSERT_NE(box, nullptr) << "no collider: only a click reaches it";
    EXPECT_TRUE(box->enabled());
    const engine::Rect drawn = o.worldRect();
    const engine::Rect r = reach(*box);
    // The collider may be smaller than the drawing as long as half a figure bridges the gap. A
    // button 150 wide with a collider of 110 passes for a figure of 60: 55 + 30 = 85 from the
    // centre, beyond the drawn edge at 75.
    EXPECT_TRUE(r.left <= drawn.left && r.right >= drawn.right && r.bottom <= drawn.bottom && r.top >= drawn.top)
        << "a figure resting on the edge of the control misses its collider";
    const auto* target = o.getComponent<navigation::DwellSelector>();
    ASSERT_NE(target, nullptr) << "no target script: a resting figure does nothing";
    EXPECT_TRUE(target->enabled());
    // With a speed of 0 the ring would never fill and the rest would never count.
    EXPECT_GT(target->fillSpeed(), 0);
    ASSERT_NE(target->LoadingBar, nullptr) << "no ring shows the figure that it is being heard";
    EXPECT_EQ(target->LoadingBar->picture.name, "barra");
    EXPECT_EQ(target->LoadingBar->fillMethod, engine::FillMethod::Radial);
  });
  // Guards against passing because no enabled button was found.
  EXPECT_GT(buttons, 0U);
}

TEST_P(SceneControls, AFigureOnOneTargetTouchesNoOther) {
  std::vector<const engine::Collider*> targets;
  scene().forEachObject([&](engine::SceneObject& o) {
    const auto* box = o.getComponent<engine::Collider>();
    if (box == nullptr) return;
    if (o.getComponent<navigation::DwellSelector>() != nullptr ||
        o.getComponent<game::DetectorRespuesta>() != nullptr) {
      targets.push_back(box);
    }
  });
  // The end panel only shows once the circle has stopped taking answers.
  const auto neverArmedTogether = [&](const engine::SceneObject& a, const engine::SceneObject& b) {
    const auto endPanel = [](const engine::SceneObject& o) {
      return o.parent() != nullptr && o.parent()->name() == "PanelFinal";
    };
    const auto answers = [](const engine::SceneObject& o) {
      return o.getComponent<game::DetectorRespuesta>() != nullptr;
    };
    // A medal earned hides its grey place beneath it.
    const auto medalAndPlace = [](const engine::SceneObject& m, const engine::SceneObject& h) {
      return m.parent() != nullptr && m.parent()->name() == "Medallas" && h.parent() != nullptr &&
             h.parent()->name() == "Huecos" && m.name().substr(7) == h.name().substr(5);
    };
    // Copies of two different templates all stand at the origin; no screen builds them there together.
    const auto templateCopy = [](const engine::SceneObject& o) {
      const engine::SceneObject* top = &o;
      while (top->parent() != nullptr && top->parent()->name() != "Plantillas") top = top->parent();
      return top->parent() != nullptr ? top : nullptr;
    };
    const engine::SceneObject* copyA = templateCopy(a);
    const engine::SceneObject* copyB = templateCopy(b);
    const bool twoTemplates = copyA != nullptr && copyB != nullptr && copyA != copyB;
    // Nor does the circle take answers while the pause panel lies over it.
    const auto pausePanel = [](const engine::SceneObject& o) {
      return o.parent() != nullptr && o.parent()->name() == "PanelPausa";
    };
    return (endPanel(a) && answers(b)) || (endPanel(b) && answers(a)) || (pausePanel(a) && answers(b)) ||
           (pausePanel(b) && answers(a)) || medalAndPlace(a, b) || medalAndPlace(b, a) || twoTemplates;
  };
  for (const auto* a : targets) {
    for (const auto* b : targets) {
      if (a == b || neverArmedTogether(a->sceneObject(), b->sceneObject())) continue;
      EXPECT_FALSE(reach(*a).overlaps(b->worldBounds()))
          << "a figure centred on " << pathOf(a->sceneObject()) << " can fill " << pathOf(b->sceneObject()) << " too";
    }
  }
}

std::string sceneName(const ::testing::TestParamInfo<int>& c) {
  static const char* const kNames[] = {"menu",   "mapa",     "avatar",   "ejercicio",
                                       "tienda", "reinicio", "perfiles", "actividades"};
  return kNames[c.param];
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneControls,
                         ::testing::Values(kMenu, kMap, kAvatarScreen, kExercise, kStore, kReset, kProfiles, kChoice),
                         sceneName);

}  // namespace
}  // namespace mesarion::testing
