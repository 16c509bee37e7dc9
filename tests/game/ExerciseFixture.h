// An exercise scene on a temporary copy of the game database, with a recording
// speaker and frames of 0.02 s driven by hand. Figures are moved by the test.
#pragma once

#include <memory>
#include <string>

#include "engine/Collider.h"
#include "store/Sqlite.h"
#include "engine/Widgets.h"
#include "game/DetectorRespuesta.h"
#include "game/GameController.h"
#include "rewards/RewardController.h"
#include "speech/RecordingSpeaker.h"
#include "support/DataFiles.h"
#include "support/EngineFixture.h"

namespace mesarion::testing {

inline const char* kExerciseScene = R"({ "objects": [
  { "name": "Voz", "audio": {} },
  { "name": "Datos", "scripts": [
      { "type": "ComandoDB" },
      { "type": "RewardController", "fields": { "panelBadges": "PanelMedalla", "imageBadges": "PanelMedalla/Medalla",
          "textoBadges": "PanelMedalla/Texto",
          "rewardsSprite": [ "i1", "i1", "i2", "i3", "i4", "i5", "i6", "i7", "i8", "i9" ] } },
      { "type": "GameController", "fields": {
          "mostrarPregunta": "Pregunta", "mostrarScore": "Puntos", "scorePanel": "PanelFinal/Mensaje",
          "panelFinalizacion": "PanelFinal", "panelPause": "PanelPausa", "panelBadges": "PanelMedalla",
          "fuenteAudio": "Voz", "colorFondo": "Circulo", "Estrella": "estrella", "MostrarCopa": "PanelFinal/Copa",
          "MBadges": "PanelMedalla/Medalla",
          "Estrellas": [ "PanelFinal/E1", "PanelFinal/E2", "PanelFinal/E3" ],
          "Copas": [ "copa-1", "copa-2", "copa-3" ],
          "Corazones": [ "C1", "C2", "C3" ], "cajaFiguras": "Caja",
          "signoRespuesta": "Circulo/Signo", "indicacion": "Circulo/Indicacion",
          "rewardsUser": [ "i1", "i2", "i3", "i4", "i5", "i6", "i7", "i8", "i9" ] } },
      { "type": "DarIntrucciones", "fields": { "panelInstruccion": "Instruccion", "fuenteAudio": "Voz" } } ] },
  { "name": "Pregunta", "text": {} },
  { "name": "Puntos", "text": {} },
  { "name": "C1" }, { "name": "C2" }, { "name": "C3" },
  { "name": "Circulo", "position": [640, 330], "size": [300, 300], "image": {}, "collider": { "size": [200, 200] },
    "scripts": [ { "type": "DetectorRespuesta", "fields": { "LoadingBar": "Circulo/Barra", "speed": 1 } } ],
    "children": [ { "name": "Barra", "image": { "fill": "radial", "filled": 0 } }, { "name": "Signo", "text": {} },
                  { "name": "Indicacion", "text": { "text": "Deja tu figura dentro del círculo" } } ] },
  { "name": "Caja", "active": false },
  { "name": "Instruccion" },
  { "name": "PanelFinal", "active": false, "scripts": [ { "type": "PanelModal" } ], "children": [
      { "name": "E1", "image": { "picture": "vacia" } }, { "name": "E2", "image": { "picture": "vacia" } },
      { "name": "E3", "image": { "picture": "vacia" } }, { "name": "Copa", "image": {} },
      { "name": "Mensaje", "text": {} } ] },
  { "name": "PanelMedalla", "active": false, "scripts": [ { "type": "PanelModal" } ], "children": [
      { "name": "Medalla", "image": {} }, { "name": "Texto", "text": {} } ] },
  { "name": "PanelPausa", "active": false },
  { "name": "1", "position": [100, 600], "collider": { "size": [50, 50] } },
  { "name": "2", "position": [100, 500], "collider": { "size": [50, 50] } },
  { "name": "3", "position": [100, 400], "collider": { "size": [50, 50] } },
  { "name": "4", "position": [100, 300], "collider": { "size": [50, 50] } },
  { "name": "5", "position": [100, 200], "collider": { "size": [50, 50] } },
  { "name": "gato", "position": [100, 100], "collider": { "size": [50, 50] } } ] })";

class ExerciseFixture {
 public:
  static constexpr float kDt = 0.02F;
  static constexpr float kEstimate = 2.0F;

  // The shipped database, then `extraSql` to shape it for the case.
  explicit ExerciseFixture(const std::string& extraSql = "", int level = 5)
      : f({kExerciseScene},
          {"estrella", "vacia", "copa-1", "copa-2", "copa-3", "i1", "i2", "i3", "i4", "i5", "i6", "i7", "i8", "i9"}) {
    makeDatabase(f.assets / "db/Mesarion.db", Content::Shipped, extraSql);
    speaker.setEstimate(kEstimate);
    f.engine->services().provide<speech::Speaker>(&speaker);
    f.engine->settings().set("nivelActividad", level);
  }

  void start() { f.engine->loadSceneNow(0); }
  // Starts the scene and runs frames until the question has been asked.
  void startExercise(bool firstRun = false) {
    if (!firstRun) f.engine->settings().set("PrimerIngreso", 1);
    start();
    f.frames(11, kDt);  // the exercise begins 0.2 s after the scene starts
  }

  engine::SceneObject& object(const char* path) { return *f.scene().find(path); }
  game::GameController& gc() { return *game::GameController::instance; }
  game::DetectorRespuesta& zone() { return *f.scene().findScript<game::DetectorRespuesta>(); }

  void put(const char* figure, bool inCircle) {
    object(figure).position = inCircle ? engine::Vec3{640, 330, 0} : engine::Vec3{100, 50, 0};
  }
  // Rests a figure in the circle until the bar has filled and the answer was judged.
  void judge(const char* figure) {
    put(figure, true);
    f.frames(2 + 99 + 1, kDt);
  }
  // The answer's colour, sign and words stay about 1.5 s before any panel shows.
  static constexpr int kTellFrames = 80;
  // Judges a figure and lets its feedback be told: the panels it brings are up.
  void answer(const char* figure) {
    judge(figure);
    f.frames(kTellFrames, kDt);
  }
  void takeOut(const char* figure) {
    put(figure, false);
    f.frames(1, kDt);
  }

  // Closes the badge panel as its close control does, and lets a frame pass.
  void closeMedal() {
    object("PanelMedalla").setShown(false);
    f.frames(1, kDt);
  }

  // Closes every badge panel shown, one after the other.
  void closeBadges() {
    constexpr int kMostAtOnce = 16;
    for (int i = 0; i < kMostAtOnce && object("PanelMedalla").shownSelf(); ++i) closeMedal();
  }

  std::int64_t query(const std::string& sql) { return queryInt(f.data / "Mesarion.db", sql); }
  std::string queryText(const std::string& sql) { return testing::queryText(f.data / "Mesarion.db", sql); }
  int setting(const char* key) { return f.engine->settings().get(key); }

  EngineFixture f;
  speech::RecordingSpeaker speaker;
};

}  // namespace mesarion::testing
