// Which assets folder the game takes: a chosen one, then the environment's, then the
// one beside the running program, and the build tree's last (empty in an installed
// program), whatever the working folder or the install prefix.
#include <gtest/gtest.h>

#include <string>

#include "engine/Platform.h"
#include "support/TempDir.h"

namespace mesarion::engine {
namespace {

namespace fs = std::filesystem;

// An install tree and a build tree, each with assets or not.
class AssetPlacesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    places.program = dir / "prefix/bin/mesarion";
    places.besideProgram = "../share/mesarion/assets";
    places.buildTree = dir / "build/game-assets";
  }
  void installed() const { dir.write("prefix/share/mesarion/assets/scenes/index.json", "{}"); }
  void built() const { dir.write("build/game-assets/scenes/index.json", "{}"); }
  fs::path installedAssets() const { return dir / "prefix/share/mesarion/assets"; }

  mesarion::testing::TempDir dir;
  Platform::AssetPlaces places;
};

TEST_F(AssetPlacesTest, InstalledAssetsBesideTheProgramComeBeforeTheBuildTree) {
  installed();
  built();
  EXPECT_EQ(Platform::findAssets(places), installedAssets());
}

TEST_F(AssetPlacesTest, BuildTreeServesAProgramRunFromIt) {
  built();
  EXPECT_EQ(Platform::findAssets(places), places.buildTree);
}

// An installed program knows no build tree: it names where its assets belong.
TEST_F(AssetPlacesTest, InstalledProgramWithoutAssetsNamesItsOwnPlace) {
  places.buildTree.clear();
  EXPECT_EQ(Platform::findAssets(places), installedAssets());
}

TEST_F(AssetPlacesTest, ChosenAndEnvironmentFoldersWinAsTheyAre) {
  installed();
  places.environment = dir / "from-environment";
  EXPECT_EQ(Platform::findAssets(places), places.environment);
  places.chosen = dir / "chosen";
  EXPECT_EQ(Platform::findAssets(places), places.chosen);
}

TEST(AssetPlaces, RunningProgramIsThisTestsRealFile) {
  const fs::path program = Platform::runningProgram();
  ASSERT_FALSE(program.empty());
  EXPECT_TRUE(program.is_absolute());
  EXPECT_EQ(program.filename(), "engine_tests");
}

}  // namespace
}  // namespace mesarion::engine
