// The log as a teacher reads it after a morning at the table: a child's path
// through the real screens, played by TUIO frames, leaves one readable line per
// event at the default level (information and above). What a frame repeats, or a
// bare number or boolean, is for debugging.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "data/PlayerKeys.h"
#include "game/GameController.h"
#include "TableFixture.h"

namespace mesarion::testing {
namespace {

namespace keys = data::keys;

// The most times one line may come in the walk: each screen below is entered
// at most this often, and a line per frame would come thousands of times.
constexpr std::size_t kMostRepeats = 5;

// A line that says nothing to a reader: only digits, signs and spaces ("1",
// "0 - 15"), or a bare boolean.
bool bare(const std::string& line) {
  if (line == "True" || line == "False" || line == "true" || line == "false") return true;
  return std::all_of(line.begin(), line.end(), [](unsigned char c) {
    return std::isdigit(c) != 0 || std::isspace(c) != 0 || c == '-' || c == '+' || c == '.' || c == ':';
  });
}

class QuietLog : public TableFixture {
 protected:
  // The lines of the default level written on the screen just left: since the
  // last call, up to the next screen's "Escena N", whose lines (its start) are
  // the next call's.
  std::vector<std::string> shownLines() {
    std::vector<std::string> shown = std::move(pending_);
    pending_.clear();
    for (const auto& line : log.lines()) {
      if (line.level >= engine::LogLevel::Info) shown.push_back(line.text);
    }
    problems_ += problemCount(log);
    log.clear();
    const std::string next = "Escena " + std::to_string(engine->sceneIndex()) + ":";
    auto from = shown.end();
    for (auto it = shown.begin(); it != shown.end(); ++it) {
      if (it->rfind(next, 0) == 0) from = it;
    }
    // The screen's own start stays with it when it is still the one shown.
    if (from == shown.begin()) from = shown.end();
    pending_.assign(from, shown.end());
    shown.erase(from, shown.end());
    for (const auto& line : shown) walk_.push_back(line);
    return shown;
  }
  // The lines not yet taken by a leg (the last screen's).
  std::vector<std::string> restOfWalk() {
    std::vector<std::string> rest = std::move(pending_);
    pending_.clear();
    for (const auto& line : log.lines()) {
      if (line.level >= engine::LogLevel::Info) rest.push_back(line.text);
    }
    problems_ += problemCount(log);
    log.clear();
    for (const auto& line : rest) walk_.push_back(line);
    return rest;
  }
  std::vector<std::string> debugLines() const {
    std::vector<std::string> lines;
    for (const auto& line : log.lines()) {
      if (line.level == engine::LogLevel::Debug) lines.push_back(line.text);
    }
    return lines;
  }
  static bool has(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  static std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += "  " + l + "\n";
    return text;
  }
  // No bare line in a leg whose lines this game's screens write.
  void expectReadable(const std::vector<std::string>& lines) {
    for (const auto& l : lines) EXPECT_FALSE(bare(l)) << "a bare line \"" << l << "\" in:\n" << joined(lines);
  }
  // A figure rests on `path` for a moment and slides on: the walk's fidgeting.
  void passOver(const std::string& path) {
    restFigureOn(path, 1);
    frames(kFramesPerSecond / 2);
  }

  // Every default-level line of the walk, in order, and its warnings and errors.
  std::vector<std::string> walk_;
  std::vector<std::string> pending_;
  std::size_t problems_ = 0;
};

TEST_F(QuietLog, AWalkThroughTheScreensLogsOneReadableLinePerEvent) {
  engine->loadSceneNow(kMenu);
  frames(1);
  {
    SCOPED_TRACE("menu: figures slid over the targets, the explanation, then the activity choice and the map");
    passOver("Avatar");
    passOver("Tienda");
    restFigureOn("Explicacion", 1);
    frames(kDwellFrames);
    liftFigures();
    frames(3 * kFramesPerSecond);
    const std::vector<std::string> debug = debugLines();
    restFigureOn("Jugar", 2);
    ASSERT_TRUE(waitForScene(kChoice, kDwellFrames));
    liftFigures();
    frames(1);
    restFigureOn(*object("Actividades").children().at(0), 2);
    ASSERT_TRUE(waitForScene(kMap, kDwellFrames));
    liftFigures();
    frames(1);
    const auto lines = shownLines();
    expectReadable(lines);
    EXPECT_TRUE(has(lines, "Escena 0: menu")) << joined(lines);
    EXPECT_TRUE(has(lines, "Actividades: 8, página 1")) << joined(lines);
    EXPECT_TRUE(has(lines, "La actividad es 1")) << joined(lines);
    EXPECT_FALSE(has(lines, "Entro")) << joined(lines);
    EXPECT_FALSE(has(lines, "Figura 1")) << "a figure put down is for debugging:\n" << joined(lines);
    EXPECT_TRUE(has(debug, "Figura 1 en la mesa")) << "the arrival of a figure is still there for debugging";
  }
  {
    SCOPED_TRACE("map: one line for the whole map, then level 1");
    frames(kFramesPerSecond);
    restFigureOn(*object("Niveles").children().at(0), 3);
    ASSERT_TRUE(waitForScene(kExercise, kDwellFrames));
    liftFigures();
    const auto lines = shownLines();
    expectReadable(lines);
    EXPECT_TRUE(has(lines, "Mapa (Actividad = 1): 15 niveles, abiertos 1")) << joined(lines);
    EXPECT_TRUE(has(lines, "Nivel de la escena: 3")) << joined(lines);
  }
  {
    SCOPED_TRACE("exercise: a wrong answer, the badge closed, the right one, the way home by the map");
    ASSERT_TRUE(runUntil([&] { return shown("CajaFiguras"); }, kQuestionFrames)) << logText(log);
    const int answer = game::GameController::instance->Respuesta;
    restFigureOn("Circulo", answer % 9 + 1);
    ASSERT_TRUE(runUntil([&] { return shown("PanelMedalla"); }, kAnswerFrames));
    liftFigures();
    frames(kFramesPerSecond);
    ASSERT_TRUE(click("PanelMedalla/Cerrar"));
    restFigureOn("Circulo", answer);
    ASSERT_TRUE(runUntil([&] { return shown("PanelFinal") || shown("PanelMedalla"); }, kAnswerFrames));
    liftFigures();
    frames(2 * kFramesPerSecond);
    if (shown("PanelMedalla")) {
      ASSERT_TRUE(click("PanelMedalla/Cerrar"));
    }
    ASSERT_TRUE(click("PanelFinal/Mapa")) << "the end panel's way to the map";
    ASSERT_TRUE(waitForScene(kMap, 2));
    frames(1);
    restFigureOn("Menu", 1);
    ASSERT_TRUE(waitForScene(kMenu, kDwellFrames));
    liftFigures();
    frames(1);
    const auto lines = shownLines();
    expectReadable(lines);
    EXPECT_TRUE(has(lines, "Escena 3: ejercicio"));
  }
  {
    SCOPED_TRACE("store: a refused purchase, one that goes through, an avatar applied");
    restFigureOn("Tienda", 1);
    ASSERT_TRUE(waitForScene(kStore, kDwellFrames));
    liftFigures();
    frames(1);
    const int money = engine->settings().get(keys::DineroUsuario);
    engine->settings().set(keys::DineroUsuario, 0);
    ASSERT_TRUE(use("Productos/TarjetaProducto/Comprar", 1, [&] { return !text("Mensaje").empty(); }));
    engine->settings().set(keys::DineroUsuario, money + 1000);
    ASSERT_TRUE(use("Productos/TarjetaProducto/Comprar", 2,
                    [&] { return object("Productos").children().at(0)->child(0)->name() == "Aplicar"; }));
    ASSERT_TRUE(use("Productos/TarjetaProducto/Aplicar", 3, [&] { return engine->settings().has(keys::idAvatar); }));
    passOver("Productos/TarjetaProducto/Aplicar");
    restFigureOn("Menu", 1);
    ASSERT_TRUE(waitForScene(kMenu, kDwellFrames));
    liftFigures();
    frames(1);
    const auto lines = shownLines();
    expectReadable(lines);
    EXPECT_TRUE(has(lines, "Producto 1 no comprado: faltan")) << joined(lines);
    EXPECT_TRUE(has(lines, "Producto 1 comprado por")) << joined(lines);
    EXPECT_TRUE(has(lines, "Avatar en uso: 1")) << joined(lines);
    EXPECT_FALSE(has(lines, "PRODUCTO")) << joined(lines);
    EXPECT_FALSE(has(lines, " - ")) << "a line per product is for debugging:\n" << joined(lines);
  }
  {
    SCOPED_TRACE("avatar screen: a badge's description");
    restFigureOn("Avatar", 2);
    ASSERT_TRUE(waitForScene(kAvatarScreen, kDwellFrames));
    liftFigures();
    frames(1);
    ASSERT_TRUE(use("Huecos/Hueco2", 1, [&] { return text("Descripcion").find("Buen ritmo") != std::string::npos; }));
    restFigureOn("Menu", 3);
    ASSERT_TRUE(waitForScene(kMenu, kDwellFrames));
    liftFigures();
    frames(1);
    const auto lines = shownLines();
    expectReadable(lines);
    EXPECT_TRUE(has(lines, "Escena 2: avatar")) << joined(lines);
    EXPECT_TRUE(has(lines, "Se muestra la medalla 2")) << joined(lines);
  }
  {
    SCOPED_TRACE("reset: asked, confirmed, counted down to the menu");
    ASSERT_TRUE(use("Reiniciar", 1, [&] { return shown("PanelReinicio"); }));
    restFigureOn("PanelReinicio/Si", 2);
    ASSERT_TRUE(waitForScene(kReset, kDwellFrames));
    liftFigures();
    ASSERT_TRUE(waitForScene(kMenu, 12 * kFramesPerSecond));
    frames(kFramesPerSecond);
    const auto lines = shownLines();
    expectReadable(lines);
    EXPECT_TRUE(has(lines, "Escena 5: reinicio")) << joined(lines);
    EXPECT_TRUE(has(lines, "Reinicio: se borraron")) << joined(lines);
    EXPECT_TRUE(has(lines, "Cuenta terminada")) << joined(lines);
    const auto menu = restOfWalk();
    expectReadable(menu);
    EXPECT_TRUE(has(menu, "Escena 0: menu")) << joined(menu);
  }

  // Over the whole walk, thousands of frames long, no line comes with the frames.
  std::map<std::string, std::size_t> counts;
  for (const auto& l : walk_) ++counts[l];
  for (const auto& [line, n] : counts) {
    EXPECT_LE(n, kMostRepeats) << "\"" << line << "\" came " << n << " times in:\n" << joined(walk_);
  }
  EXPECT_LT(walk_.size(), 60U) << joined(walk_);
  EXPECT_EQ(problems_, 0U) << joined(walk_);
}

}  // namespace
}  // namespace mesarion::testing
