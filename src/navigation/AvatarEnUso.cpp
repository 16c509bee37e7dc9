/*
 * Replaces one picture at start with the one stored under the applied avatar's number, which is a
 * zero-based index.
 */
#include "navigation/AvatarEnUso.h"

#include "data/PlayerKeys.h"
#include "engine/Engine.h"

namespace mesarion::navigation {

void AvatarEnUso::start() {
  auto& settings = engine().settings();
  if (imagen == nullptr || !settings.has(data::keys::idAvatar)) return;
  const std::int32_t id = settings.get(data::keys::idAvatar);
  // Checked before indexing: with three pictures, 0 to 2 pass and 3 keeps the scene's picture.
  if (id < 0 || static_cast<std::size_t>(id) >= avatares.size()) return;
  imagen->picture = avatares[static_cast<std::size_t>(id)];
}

MESARION_SCRIPT(AvatarEnUso, field("imagen", &AvatarEnUso::imagen), field("avatares", &AvatarEnUso::avatares));

}  // namespace mesarion::navigation
