// The badge rules, applied after every evaluated answer: they mark earned badges
// in the database and show the badge panel. One per exercise scene; main thread only.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "engine/SceneObject.h"
#include "engine/ScriptRegistry.h"
#include "engine/Widgets.h"

namespace mesarion::rewards {

class RewardController : public engine::Script {
 public:
  static inline RewardController* instance = nullptr;

  engine::SceneObject* panelBadges = nullptr;
  engine::Image* imageBadges = nullptr;
  engine::Text* textoBadges = nullptr;
  // Element n is shown for picture number n.
  std::vector<engine::Picture> rewardsSprite;

  void prepare() override;
  void onRemoved() override;
  // Closes the panel when it has been up long enough, and shows the next badge
  // waiting once it has been closed.
  void update(float dt) override;

  // How long a badge stays up when no figure closes it first.
  static constexpr float kSegundosMedalla = 5.0F;

  void RewardControl();
  // Reads badge rows; returns the value at `posicion` of the last row, 0 when none.
  int ComandoWhere(int id, int posicion);
  // The share of levels, in whole percent, that the count statement matches.
  float FuncCOUNT(const std::string& consulta);
  void UPDATE(int id);
  void MostrarBadges();
  // The badge a question gives (a badge number of the badge table): granted and
  // shown with its picture and description when not yet earned; an earned one is
  // not shown again. Whether it was granted.
  bool MedallaDePregunta(int id);
  // Whether badges granted wait to be shown after the one on the panel.
  bool hayPendientes() const { return !pendientes_.empty(); }
  // While held, badges granted wait (the answer that earned them is being told).
  void retener(bool retenidas) { retenidas_ = retenidas; }

  const std::string& descripcion() const { return descripcionBadges; }
  int insignia() const { return numInsignia; }

 private:
  MESARION_SCRIPT_ACCESS(RewardController);

  // Estado of badge N, after loading its description and picture.
  int leer(int id) { return ComandoWhere(id, 4); }
  void otorgar(int id);
  void nivelDeInsignias(int primera, int segunda, float umbral);

  std::string descripcionBadges;
  int numInsignia = 0;
  // Rows the last ComandoWhere read.
  int filasLeidas_ = 0;
  // Badges granted while the panel showed another: each is shown in turn.
  struct Medalla {
    std::string descripcion;
    int insignia;
  };
  std::deque<Medalla> pendientes_;
  bool retenidas_ = false;
  // Seconds the panel has been up.
  float abierta_ = 0;
  void mostrar(const Medalla& m);
};

}  // namespace mesarion::rewards
