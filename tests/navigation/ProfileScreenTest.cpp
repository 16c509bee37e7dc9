// The profile screen on the real scene, used with a figure alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/PlayerKeys.h"
#include "data/Profiles.h"
#include "engine/Scene.h"
#include "navigation/ProfileSwitch.h"
#include "navigation/SeleccionPerfil.h"
#include "TableFixture.h"

namespace mesarion::testing {
namespace {

class ProfileScreen : public TableFixture {
 protected:
  ProfileScreen() : profile{std::string(data::kMainProfile), data.path()}, chooser(*engine, profile) {
    engine->services().provide<data::Profile>(&profile);
    engine->services().provide<navigation::ProfileSwitch>(&chooser);
    // Ana has applied the third avatar in the store; Beto none yet.
    engine::Settings(folderOf("ana") / engine::Settings::kFileName).set(data::keys::idAvatar, 2);
    std::filesystem::create_directories(folderOf("beto"));
  }
  std::filesystem::path folderOf(const std::string& name) const { return data::profileFolder(data.path(), name); }

  // The targets the screen made, by the name each shows.
  std::vector<engine::SceneObject*> targets() {
    std::vector<engine::SceneObject*> found;
    for (std::size_t i = 0; i < object("Perfiles").childCount(); ++i) found.push_back(object("Perfiles").child(i));
    return found;
  }

  data::Profile profile;
  navigation::ProfileSwitch chooser;
};

TEST_F(ProfileScreen, ShowsEveryProfileWithItsNameAndAvatar) {
  engine->loadSceneNow(kProfiles);
  const auto made = targets();
  ASSERT_EQ(made.size(), 3U);
  std::vector<std::string> names;
  for (auto* t : made) names.push_back(t->getComponent<navigation::BotonPerfil>()->perfil);
  EXPECT_EQ(names, (std::vector<std::string>{"principal", "ana", "beto"}));
  EXPECT_EQ(made[1]->child(1)->getComponent<engine::Image>()->picture.name, "avatar-3");
  EXPECT_EQ(made[2]->child(1)->getComponent<engine::Image>()->picture.name, "avatar-1");
  EXPECT_EQ(made[1]->child(2)->getComponent<engine::Text>()->text(), "ana");
}

TEST_F(ProfileScreen, AFigureRestingOnAProfilePlaysAsThatChild) {
  engine->settings().set(data::keys::DineroUsuario, 500);
  engine->loadSceneNow(kProfiles);
  frames(1);
  restFigureOn(*targets()[1]);
  ASSERT_TRUE(waitForScene(kMenu, kDwellFrames));
  EXPECT_EQ(profile.name, "ana");
  EXPECT_EQ(engine->platform().persistentDataPath(), folderOf("ana"));
  EXPECT_EQ(engine->settings().get(data::keys::idAvatar), 2);
  // The main profile's money stays its own.
  EXPECT_EQ(engine->settings().get(data::keys::DineroUsuario), 0);
  EXPECT_EQ(engine::Settings(data / engine::Settings::kFileName).get(data::keys::DineroUsuario), 500);
}

// The chosen child's settings report a failed save as the first ones do: the notice
// on screen, and the game goes on.
TEST_F(ProfileScreen, AFailedSaveAfterTheSwitchIsANoticeNotAnError) {
  chooser.use("ana");
  engine->settings().connection().exec("PRAGMA query_only = ON");
  EXPECT_FALSE(engine->settings().set(data::keys::DineroUsuario, 20));
  EXPECT_FALSE(engine->storageStatus().saving());
  EXPECT_EQ(engine->storageStatus().failures(), 1);
}

}  // namespace
}  // namespace mesarion::testing
