#include "navigation/EmpezarRepaso.h"

#include "common/Log.h"
#include "data/ComandoDB.h"
#include "data/DatabaseError.h"
#include "data/PlayerKeys.h"
#include "data/Statements.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"

namespace mesarion::navigation {

namespace {

std::string preguntas(int n) { return std::to_string(n) + (n == 1 ? " pregunta" : " preguntas"); }

}  // namespace

void EmpezarRepaso::start() {
  int esperan = 0;
  try {
    esperan = data::ComandoDB::current().scalar(data::sql::countReview());
  } catch (const data::DatabaseError& e) {
    // A file without the list yet has nothing to review.
    engine::log::warning(std::string("No se puede leer el repaso: ") + e.what());
  }
  sceneObject().setShown(esperan > 0);
  if (cuenta != nullptr) cuenta->setText(esperan > 0 ? preguntas(esperan) : std::string());
  if (esperan > 0) engine::log::info("Repaso: " + preguntas(esperan));
}

void EmpezarRepaso::sceneChange() {
  int primera = 0;
  try {
    primera = data::ComandoDB::current().scalar(data::sql::firstReview());
  } catch (const data::DatabaseError& e) {
    engine::log::error(std::string("No se puede empezar el repaso: ") + e.what());
    return;
  }
  if (primera <= 0) {
    engine::log::warning("No hay preguntas de repaso");
    return;
  }
  if (engine().sceneLoadFailed(id_scene.index)) return;
  auto& settings = engine().settings();
  settings.set(data::keys::Repaso, 1);
  settings.set(data::keys::nivelActividad, primera);
  engine::log::info("Empieza el repaso");
  engine().loadScene(id_scene.index);
}

MESARION_SCRIPT(EmpezarRepaso, MESARION_DWELL_FIELDS(EmpezarRepaso), field("id_scene", &EmpezarRepaso::id_scene),
                field("cuenta", &EmpezarRepaso::cuenta), operation("sceneChange", &EmpezarRepaso::sceneChange));

}  // namespace mesarion::navigation
