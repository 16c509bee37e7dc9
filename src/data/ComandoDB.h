// The scene script that opens the game database for its scene and shares it
// through the static `instance`. It owns one GameDatabase (the connection and
// the statement of the routine running on it). Main thread only.
#pragma once

#include <string>

#include "data/GameDatabase.h"
#include "data/Schema.h"
#include "engine/ScriptRegistry.h"

namespace mesarion::data {

class ComandoDB : public engine::Script {
 public:
  // The database object of the scene that started last; nullptr when none is open.
  static inline ComandoDB* instance = nullptr;

  ComandoDB() = default;
  ~ComandoDB() override;

  // First scene-start step, so that every other script can query from its own
  // start: becomes `instance` (closing the connection of the one it replaces)
  // and opens the database.
  void prepare() override;
  void onRemoved() override;

  GameDatabase& database() { return db_; }
  const std::filesystem::path& rutaDB() const { return db_.file(); }

  // The database of `instance`; throws DatabaseError when no scene has opened one,
  // so a query without a database ends its handler with a clear message (its
  // code is that of the failed open: busy when another program held the file).
  static GameDatabase& current();

 private:
  MESARION_SCRIPT_ACCESS(ComandoDB);

  void AbrirDB();
  void CerrarDB();

  std::string DBFileName{schema::kDatabaseFileName};
  GameDatabase db_;
  // SQLite's code of the failed open of this scene, 0 when it opened.
  int openFailure_ = 0;
};

}  // namespace mesarion::data
