// Changes the profile being played while the game runs: the profile screen asks
// for it when a child chooses their profile. Makes the profile's folder, opens
// its settings and points the engine at them; the next scene's ComandoDB opens
// that profile's database. Holds references to the engine and to the Profile
// the application provides to the scenes. Main thread only.
#pragma once

#include <string>

#include "data/Profiles.h"
#include "engine/Engine.h"

namespace mesarion::navigation {

class ProfileSwitch {
 public:
  ProfileSwitch(engine::Engine& engine, data::Profile& profile) : engine_(engine), profile_(profile) {}

  // Throws std::runtime_error (a bad name, a folder or settings that cannot be
  // made) and then leaves the profile as it was.
  void use(const std::string& name);

  const data::Profile& current() const { return profile_; }

 private:
  engine::Engine& engine_;
  data::Profile& profile_;
};

}  // namespace mesarion::navigation
