// The activity the level map shows and the exercise asks from. Main thread only, as
// the settings.
#pragma once

#include "data/PlayerKeys.h"
#include "data/Schema.h"
#include "store/Settings.h"

namespace mesarion::data {

// The activity the map was turned to (key ActividadMapa), else activity 1.
inline int activityShown(engine::Settings& settings) {
  const int chosen = settings.get(keys::ActividadMapa);
  return chosen > 0 ? chosen : schema::kActivity;
}

}  // namespace mesarion::data
