#include "navigation/ControlAvatar.h"

#include <array>
#include <cstdio>

#include "data/ComandoDB.h"
#include "data/PlayerKeys.h"
#include "data/Schema.h"
#include "data/Statements.h"
#include "engine/Engine.h"
#include "common/Log.h"

namespace mesarion::navigation {

namespace rewards = data::schema::rewards_user;
namespace log = engine::log;

namespace {

// The slider runs from 0 to 1; the percentage is scaled onto it and back.
constexpr float kPercentToSlider = 0.01F;
constexpr float kSliderToPercent = 100.0F;
constexpr int kGrantedBadge = 1;
constexpr const char* kSinDinero = "000";
// The caption's digits. Scaling a whole percentage onto the slider and back in
// floats leaves an error in the seventh digit (80 reads back as 79.99999, 10 as
// 9.999999); six digits show every share exactly.
constexpr int kCaptionDigits = 6;

// One step of the ladder; upTo is inclusive, so exactly 25 is still "Aprendiz".
struct Rank {
  float upTo;
  const char* name;
};

// Tested in order: the first whose bound the percentage does not pass. A share
// above three quarters but short of all levels keeps "Superior"; only every level
// starred makes "Maestro".
constexpr std::array<Rank, 4> kLadder{
    {{10.0F, "Novato"}, {25.0F, "Aprendiz"}, {50.0F, "Principiante"}, {75.0F, "Superior"}}};
constexpr float kAllLevels = 100.0F;

}  // namespace

// Walks the ladder upwards, so the entries must stay in ascending order. For example, 10 gives
// "Novato", 10.5 gives "Aprendiz" and 80 passes every bound and gives "Superior". Above 100, or
// for NaN, which fails every comparison, it returns nullptr and the caller must check for it.
const char* rankFor(float exp) {
  for (const Rank& rank : kLadder) {
    if (exp <= rank.upTo) return rank.name;
  }
  if (exp < kAllLevels) return "Superior";
  if (exp == kAllLevels) return "Maestro";
  return nullptr;
}

// The g format rounds to the given number of significant digits and drops trailing zeros: with
// six, 79.99999 becomes "80" and 33.333332 becomes "33.3333". snprintf cuts off anything longer
// than the buffer.
std::string generalNumber(float value, int significantDigits) {
  std::array<char, 48> text{};
  std::snprintf(text.data(), text.size(), "%.*g", significantDigits, static_cast<double>(value));
  return text.data();
}

void ControlAvatar::start() {
  ComandoWhere("*", rewards::kTable, rewards::kEstado, "=", kGrantedBadge);
  // Badges listed in the scene are lit as well as the granted ones; a number in both lists just
  // repeats the same calls.
  for (int b : badges) activarBadges(b);
  progreso = FuncCOUNT();
  if (barraProgreso != nullptr) {
    barraProgreso->setValue(progreso * kPercentToSlider);
    if (sliderText != nullptr) {
      // Read back from the bar rather than taken from progreso, so the caption follows the value
      // the bar holds.
      const float shown = barraProgreso->value() * kSliderToPercent;
      sliderText->setText("Progreso: " + generalNumber(shown, kCaptionDigits) + "%");
    }
  }
  // Uses the unscaled percentage: "Maestro" needs exactly 100, which the trip through the slider's
  // scale could miss.
  RangodelAvatar(progreso);
}

// The result is the lighting of one badge per row; the returned 0 carries no information. Columns
// are read by position, so item must keep kPosImagen at the table's own position, as "*" does.
int ControlAvatar::ComandoWhere(std::string_view item, std::string_view tabla, std::string_view campo,
                                std::string_view comparador, std::int32_t dato) {
  data::ComandoDB::current().select(data::sql::selectWhere(item, tabla, campo, comparador, dato),
                                    data::RowErrors::FormatOnly,
                                    [this](const data::Row& row) { activarBadges(row.getInt32(rewards::kPosImagen)); });
  return 0;
}

float ControlAvatar::FuncCOUNT() { return data::ComandoDB::current().levelPercentage(data::sql::countStarredLevels()); }

void ControlAvatar::RangodelAvatar(float exp) {
  const char* rank = rankFor(exp);
  if (rank != nullptr && rangoAvatar != nullptr) rangoAvatar->setText(rank);
}

void ControlAvatar::ActualizarDinero() {
  if (textMoney == nullptr) return;
  auto& settings = engine().settings();
  // A missing key shows "000", whereas a stored zero shows "0".
  if (settings.has(data::keys::DineroUsuario)) {
    textMoney->setText(std::to_string(settings.get(data::keys::DineroUsuario)));
  } else {
    textMoney->setText(kSinDinero);
  }
}

void ControlAvatar::MostrarAvatar() {
  auto& settings = engine().settings();
  if (!settings.has(data::keys::idAvatar)) return;
  const int id = settings.get(data::keys::idAvatar);
  // A number with no avatar object keeps the default picture rather than showing none.
  if (id < 0 || static_cast<std::size_t>(id) >= avatarAnimacion.size()) {
    log::error("El avatar guardado (" + std::to_string(id) + ") no existe en esta pantalla; hay " +
               std::to_string(avatarAnimacion.size()));
    return;
  }
  if (avatarImage != nullptr) avatarImage->setEnabled(false);
  for (std::size_t i = 0; i < avatarAnimacion.size(); ++i) {
    if (avatarAnimacion[i] != nullptr) avatarAnimacion[i]->setShown(i == static_cast<std::size_t>(id));
  }
}

void ControlAvatar::activarBadges(int numInsignia) {
  if (numInsignia < 1 || static_cast<std::size_t>(numInsignia) > badgesUser.size()) {
    log::error("La insignia " + std::to_string(numInsignia) + " no existe en esta pantalla; hay " +
               std::to_string(badgesUser.size()));
    return;
  }
  const auto index = static_cast<std::size_t>(numInsignia) - 1;
  if (engine::SceneObject* badge = badgesUser[index]) badge->setShown(true);
  if (index < huecos.size() && huecos[index] != nullptr) huecos[index]->setShown(false);
}

MESARION_SCRIPT(ControlAvatar, field("badges", &ControlAvatar::badges), field("badgesUser", &ControlAvatar::badgesUser),
                field("huecos", &ControlAvatar::huecos), field("textMoney", &ControlAvatar::textMoney),
                field("barraProgreso", &ControlAvatar::barraProgreso), field("sliderText", &ControlAvatar::sliderText),
                field("avatarImage", &ControlAvatar::avatarImage),
                field("avatarAnimacion", &ControlAvatar::avatarAnimacion),
                field("rangoAvatar", &ControlAvatar::rangoAvatar),
                operation("ActualizarDinero", &ControlAvatar::ActualizarDinero),
                operation("MostrarAvatar", &ControlAvatar::MostrarAvatar));

}  // namespace mesarion::navigation
