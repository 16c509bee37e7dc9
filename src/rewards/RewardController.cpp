#include "rewards/RewardController.h"

#include "data/ComandoDB.h"
#include "data/DatabaseError.h"
#include "data/PlayerKeys.h"
#include "data/Schema.h"
#include "data/Statements.h"
#include "engine/Engine.h"
#include "common/Log.h"

namespace mesarion::rewards {

namespace rows = data::schema::rewards_user;
namespace log = engine::log;

namespace {

// numeroActividades counts up to 3; 4 marks the third-answer badge as given.
constexpr int kTerceraEvaluacion = 3;
constexpr int kInsigniaTerceraDada = 4;

}  // namespace

void RewardController::prepare() { instance = this; }

void RewardController::onRemoved() {
  if (instance == this) instance = nullptr;
}

int RewardController::ComandoWhere(int id, int posicion) {
  int resultado = 0;
  filasLeidas_ = 0;
  data::ComandoDB::current().select(data::sql::badgeById(id), data::RowErrors::FormatOnly, [&](const data::Row& row) {
    ++filasLeidas_;
    descripcionBadges = row.getString(rows::kPosDescripcion);
    numInsignia = row.getInt32(rows::kPosImagen);
    resultado = row.getInt32(posicion);
  });
  return resultado;
}

float RewardController::FuncCOUNT(const std::string& consulta) {
  return data::ComandoDB::current().levelPercentage(consulta);
}

void RewardController::UPDATE(int id) {
  log::debug("Medalla " + std::to_string(id) + " ganada");
  data::GameDatabase& db = data::ComandoDB::current();
  try {
    db.update(data::sql::grantBadge(id));
  } catch (const data::DatabaseError& e) {
    // The badge is still shown; the screen says it was not saved.
    engine().storageStatus().writeFailed(db.file(), e.what());
  }
}

void RewardController::MostrarBadges() {
  const Medalla medalla{descripcionBadges, numInsignia};
  log::info("Dar medalla al usuario: " + descripcionBadges);
  // One badge at a time: a badge granted while the panel shows another waits its turn.
  if (retenidas_ || !pendientes_.empty() || (panelBadges != nullptr && panelBadges->shownOnScreen())) {
    pendientes_.push_back(medalla);
    return;
  }
  mostrar(medalla);
}

void RewardController::mostrar(const Medalla& m) {
  abierta_ = 0;
  if (panelBadges != nullptr) panelBadges->setShown(true);
  if (textoBadges != nullptr) textoBadges->setText(m.descripcion);
  if (m.insignia < 0 || static_cast<std::size_t>(m.insignia) >= rewardsSprite.size()) {
    log::error("Número de insignia fuera de rango: " + std::to_string(m.insignia));
  } else if (imageBadges != nullptr) {
    imageBadges->picture = rewardsSprite[static_cast<std::size_t>(m.insignia)];
  }
}

void RewardController::update(float dt) {
  if (panelBadges != nullptr && panelBadges->shownOnScreen()) {
    // A child who does not close the panel is not kept from the game.
    abierta_ += dt;
    if (abierta_ < kSegundosMedalla) return;
    panelBadges->setShown(false);
  }
  abierta_ = 0;
  if (pendientes_.empty() || retenidas_) return;
  const Medalla siguiente = pendientes_.front();
  pendientes_.pop_front();
  mostrar(siguiente);
}

bool RewardController::MedallaDePregunta(int id) {
  if (id < 1) return false;
  if (leer(id) != 0) return false;
  // A number without a row reads as unearned but has nothing to show.
  if (filasLeidas_ == 0) {
    log::error("La medalla " + std::to_string(id) + " de la pregunta no existe");
    return false;
  }
  otorgar(id);
  return true;
}

void RewardController::otorgar(int id) {
  UPDATE(id);
  MostrarBadges();
}

void RewardController::nivelDeInsignias(int primera, int segunda, float umbral) {
  const std::string estrellas = data::sql::countStarredLevels();
  const std::string perfectos = data::sql::countPerfectLevels();
  if (leer(primera) == 0 && FuncCOUNT(estrellas) >= umbral) {
    otorgar(primera);
    return;
  }
  if (leer(segunda) == 0 && FuncCOUNT(perfectos) >= umbral && FuncCOUNT(estrellas) >= umbral) {
    otorgar(segunda);
  }
}

void RewardController::RewardControl() {
  auto& settings = engine().settings();
  if (leer(1) == 0) {
    otorgar(1);
  } else if (settings.get(data::keys::numeroActividades) == kTerceraEvaluacion) {
    // Counted again after a reset of the settings, the third answer finds the
    // badge already earned: it is not shown as new a second time.
    const bool yaGanada = leer(2) != 0;
    if (!yaGanada) UPDATE(2);
    settings.set(data::keys::numeroActividades, kInsigniaTerceraDada);
    if (!yaGanada) MostrarBadges();
  }
  nivelDeInsignias(4, 5, 25.0F);
  nivelDeInsignias(6, 7, 75.0F);
  // The full tier tests the starred share before the perfect one.
  const std::string estrellas = data::sql::countStarredLevels();
  const std::string perfectos = data::sql::countPerfectLevels();
  if (leer(8) == 0 && FuncCOUNT(estrellas) >= 100.0F) {
    otorgar(8);
  } else if (leer(9) == 0 && FuncCOUNT(estrellas) >= 100.0F && FuncCOUNT(perfectos) >= 100.0F) {
    otorgar(9);
  }
}

MESARION_SCRIPT(RewardController, field("panelBadges", &RewardController::panelBadges),
                field("imageBadges", &RewardController::imageBadges),
                field("textoBadges", &RewardController::textoBadges),
                field("rewardsSprite", &RewardController::rewardsSprite));

}  // namespace mesarion::rewards
