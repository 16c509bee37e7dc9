// What the navigation tests share: an engine on temporary folders whose
// packaged database is made from schema.sql with the rows a test needs, a
// recording speaker, figures moved onto targets by hand, and log checks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Collider.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "common/Log.h"
#include "engine/Scene.h"
#include "speech/RecordingSpeaker.h"
#include "support/DataFiles.h"
#include "support/EngineFixture.h"

namespace mesarion::testing {

// Every picture the test scenes name.
inline const std::vector<std::string> kTestPictures = {
    "objetivo", "barra",    "candado",  "estrellas-0", "estrellas-1", "estrellas-2", "estrellas-3",
    "avatar-1", "avatar-2", "avatar-3", "avatar-4",    "avatar-5",    "insignia-1",  "boton"};

// A figure that can be rested on targets: a small trigger collider, far off screen.
inline std::string figureJson(const std::string& name) {
  return R"({ "name": ")" + name +
         R"(", "position": [3000, 3000], "size": [60, 60], "collider": { "size": [60, 60] } })";
}

// Warnings and errors among the captured lines.
inline std::size_t problemCount(const engine::log::Capture& log) {
  std::size_t n = 0;
  for (const auto& line : log.lines()) n += line.level >= engine::LogLevel::Warning ? 1 : 0;
  return n;
}

// Every captured line, for a failure's message.
inline std::string logText(const engine::log::Capture& log) {
  std::string text;
  for (const auto& line : log.lines()) text += line.text + "\n";
  return text;
}

// Names parameterised cases after their `name` member.
struct CaseName {
  template <class P>
  std::string operator()(const ::testing::TestParamInfo<P>& c) const {
    return c.param.name;
  }
};

class NavigationTest : public ::testing::Test {
 protected:
  // Builds the engine on `scenes` (by index); `rows` go into the packaged database.
  void makeGame(const std::vector<std::string>& scenes, const std::string& rows = "") {
    game = std::make_unique<EngineFixture>(scenes, kTestPictures);
    makeDatabase(game->assets / "db/Mesarion.db", Content::SchemaOnly, rows);
    game->engine->services().provide<speech::Speaker>(&speaker);
  }
  void load(int index) { game->engine->loadSceneNow(index); }
  engine::Scene& scene() { return game->scene(); }
  engine::SceneObject& object(const std::string& path) {
    engine::SceneObject* o = scene().find(path);
    if (o == nullptr) throw std::runtime_error("no object at " + path);
    return *o;
  }
  template <class T>
  T& script(const std::string& path) {
    T* s = object(path).getComponent<T>();
    if (s == nullptr) throw std::runtime_error("no such script on " + path);
    return *s;
  }
  void frames(int n, float dt = kFrame) { game->frames(n, dt); }
  engine::Settings& settings() { return game->engine->settings(); }
  // The writable copy the scenes' ComandoDB opened.
  std::filesystem::path databaseCopy() const { return game->data / "Mesarion.db"; }
  std::int64_t query(std::string_view sql) const { return queryInt(databaseCopy(), sql); }

  // Rests a figure on an object (its centre), or takes it away.
  void rest(const std::string& figure, const engine::SceneObject& target) {
    object(figure).setWorldPosition(target.worldPosition());
  }
  void takeAway(const std::string& figure) { object(figure).setWorldPosition({3000, 3000, 0}); }

  // Clicks a control where it is drawn, as the mouse would.
  bool click(const engine::SceneObject& control) {
    const engine::Vec3 p = control.worldPosition();
    return game->engine->click({p.x, p.y});
  }

  std::size_t problems() const { return problemCount(log); }
  std::string allLines() const { return logText(log); }

  static constexpr float kFrame = 1.0F / 60.0F;

  engine::log::Capture log;
  speech::RecordingSpeaker speaker;
  std::unique_ptr<EngineFixture> game;
};

}  // namespace mesarion::testing
