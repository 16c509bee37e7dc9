// The classroom's configuration in its layers: the system's files, the user's, then
// the command line, each over the one before; and a bad line reported by file, line
// and key while every other key still applies.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/ConfigFile.h"
#include "support/DataFiles.h"
#include "support/TempDir.h"

namespace mesarion::app {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A machine with two system folders (the first the most wanted) and a user's folder.
class Classroom {
 public:
  // The colon separates the two system folders in order of preference. HOME points to a folder
  // where nothing is written, so a lookup that wrongly used it in place of XDG_CONFIG_HOME would
  // find no user file and the tests would notice.
  Classroom() {
    env_["XDG_CONFIG_DIRS"] = (dir_ / "site").string() + ":" + (dir_ / "vendor").string();
    env_["XDG_CONFIG_HOME"] = (dir_ / "home").string();
    env_["HOME"] = (dir_ / "nobody").string();
  }
  // These three write the same relative path, mesarion/mesarion.conf, below the base folder of
  // their layer, because the lookup adds that path to each base folder.
  void site(const std::string& text) const { dir_.write("site/mesarion/mesarion.conf", text); }
  void vendor(const std::string& text) const { dir_.write("vendor/mesarion/mesarion.conf", text); }
  void user(const std::string& text) const { dir_.write("home/mesarion/mesarion.conf", text); }
  std::string file(const std::string& relative) const { return (dir_ / relative).string(); }
  std::map<std::string, std::string>& env() { return env_; }

  // What the program does at start: the files, then the command line over them.
  Options start(const std::vector<std::string>& args, std::vector<std::string>* problems = nullptr) const {
    // The arguments are used twice: first only to find a --config file, which has to be read along
    // with the others, and then in full over the options that the files have set.
    Options configured;
    // Answers like getenv, with a null pointer for a variable that is not set. The returned text
    // belongs to the map, which does not change while the files are being looked up.
    const auto found = applyConfiguration(configurationFiles([this](const char* name) -> const char* {
                                            const auto it = env_.find(name);
                                            return it == env_.end() ? nullptr : it->second.c_str();
                                          }),
                                          configFileOption(args), configured);
    // A caller that passes no list does not learn of bad lines, so tests that care about them must
    // pass one.
    if (problems != nullptr) *problems = found;
    auto parsed = parseCommandLine(args, configured);
    if (auto* exit = std::get_if<ExitNow>(&parsed)) {
      ADD_FAILURE() << "exited with " << exit->status << ": " << exit->message;
      return {};
    }
    return std::get<Options>(parsed);
  }

 private:
  testing::TempDir dir_;
  std::map<std::string, std::string> env_;
};

// One row of the layer test. An empty text stands for a file that does not exist, and the name
// becomes part of the test's name, so it may hold only letters, digits and underscores.
struct LayerCase {
  const char* name;
  const char* vendor;
  const char* site;
  const char* user;
  std::vector<std::string> args;
  std::function<void(const Options&)> check;
};

class ConfigurationLayers : public ::testing::TestWithParam<LayerCase> {};

TEST_P(ConfigurationLayers, LaterLayersWin) {
  const LayerCase& c = GetParam();
  Classroom room;
  // The file is not created at all for an empty text, so these rows also cover absent files.
  if (*c.vendor != '\0') room.vendor(c.vendor);
  if (*c.site != '\0') room.site(c.site);
  if (*c.user != '\0') room.user(c.user);
  std::vector<std::string> problems;
  const Options o = room.start(c.args, &problems);
  // Checked for each row, so a missing standard file must not be reported as a problem.
  EXPECT_THAT(problems, IsEmpty());
  c.check(o);
}

INSTANTIATE_TEST_SUITE_P(
    SystemUserCommandLine, ConfigurationLayers,
    ::testing::Values(LayerCase{"NoFilesKeepsTheDefaults",
                                "",
                                "",
                                "",
                                {},
                                [](const Options& o) {
                                  EXPECT_FALSE(o.kiosk);
                                  EXPECT_EQ(o.tuioPort, 3333);
                                  EXPECT_EQ(o.voice, "es");
                                  EXPECT_FLOAT_EQ(o.dwellSpeed, 1.0F);
                                  EXPECT_TRUE(o.orientation.identity());
                                }},
                      LayerCase{"SystemFileSetsEveryKey",
                                "",
                                "fullscreen = true\nmute = yes\nkiosk = on\ntuio-port = 4000\ntuio-listen = 0.0.0.0\n"
                                "virtual-table = false\nrotate = 180\nmirror-x = true\nmirror-y = 1\nvoice = es-419\n"
                                "dwell-speed = 0.5\ndata-dir = /srv/clase\ncamera = /dev/video2\n",
                                "",
                                {},
                                [](const Options& o) {
                                  EXPECT_TRUE(o.fullscreen);
                                  EXPECT_TRUE(o.mute);
                                  EXPECT_TRUE(o.kiosk);
                                  EXPECT_EQ(o.tuioPort, 4000);
                                  EXPECT_EQ(o.tuioListen, "0.0.0.0");
                                  EXPECT_FALSE(o.virtualTable);
                                  EXPECT_EQ(o.orientation.rotate, 180);
                                  EXPECT_TRUE(o.orientation.mirrorX);
                                  EXPECT_TRUE(o.orientation.mirrorY);
                                  EXPECT_EQ(o.voice, "es-419");
                                  EXPECT_FLOAT_EQ(o.dwellSpeed, 0.5F);
                                  EXPECT_EQ(o.dataDir, "/srv/clase");
                                  EXPECT_EQ(o.camera, "/dev/video2");
                                }},
                      // The first folder of XDG_CONFIG_DIRS is the most wanted.
                      LayerCase{"FirstSystemFolderWinsOverTheNext",
                                "tuio-port = 4000\nrotate = 90\n",
                                "tuio-port = 4001\n",
                                "",
                                {},
                                [](const Options& o) {
                                  EXPECT_EQ(o.tuioPort, 4001);
                                  EXPECT_EQ(o.orientation.rotate, 90);
                                }},
                      LayerCase{"UserFileWinsOverTheSystem",
                                "",
                                "kiosk = true\nvoice = es-419\ncamera = yes\n",
                                "voice = es\ncamera = no\n",
                                {},
                                [](const Options& o) {
                                  EXPECT_TRUE(o.kiosk);
                                  EXPECT_EQ(o.voice, "es");
                                  EXPECT_FALSE(o.camera.has_value());
                                }},
                      LayerCase{"CameraTrueIsTheUsualDevice",
                                "",
                                "camera = true\n",
                                "",
                                {},
                                [](const Options& o) { EXPECT_EQ(o.camera, kCameraDefaultDevice); }},
                      LayerCase{"CommandLineWinsOverBoth",
                                "",
                                "kiosk = true\ntuio-port = 4000\n",
                                "dwell-speed = 2\n",
                                {"--no-kiosk", "--dwell-speed", "0.75"},
                                [](const Options& o) {
                                  EXPECT_FALSE(o.kiosk);
                                  EXPECT_EQ(o.tuioPort, 4000);
                                  EXPECT_FLOAT_EQ(o.dwellSpeed, 0.75F);
                                }},
                      LayerCase{"SectionAndCommentsAreAllowed",
                                "",
                                "",
                                "; the classroom\n[mesarion]\n# turned\nrotate = 270\n",
                                {},
                                [](const Options& o) { EXPECT_EQ(o.orientation.rotate, 270); }}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(ConfigurationFile, BadLinesAreNamedByFileLineAndKeyAndTheRestApplies) {
  Classroom room;
  room.user(
      "kiosk = true\nrotate = 45\ncolour = blue\nvoice = es-419\ndwell-speed = fast\n"
      "this line has no equals\ntuio-port = 4100\n");
  std::vector<std::string> problems;
  const Options o = room.start({}, &problems);
  const std::string file = room.file("home/mesarion/mesarion.conf");
  EXPECT_THAT(problems, ElementsAre(file + ":2: key 'rotate': expected 0, 90, 180 or 270, not '45'",
                                    file + ":3: unknown key 'colour'",
                                    file + ":5: key 'dwell-speed': expected a number from 0.25 to 4, not 'fast'",
                                    file + ":6: not a 'key = value' line (skipped)"));
  EXPECT_TRUE(o.kiosk);
  EXPECT_EQ(o.voice, "es-419");
  EXPECT_EQ(o.tuioPort, 4100);
  EXPECT_EQ(o.orientation.rotate, 0);
  EXPECT_FLOAT_EQ(o.dwellSpeed, 1.0F);
}

// A line longer than the reader takes is skipped whole, never cut into a shorter
// path and a stray line, and the lines after it keep their numbers.
TEST(ConfigurationFile, ALongLineIsSkippedWholeAndTheNextKeepsItsNumber) {
  Classroom room;
  room.user("data-dir = /" + std::string(400, 'x') + "\nrotate = 45\nkiosk = true\n");
  std::vector<std::string> problems;
  const Options o = room.start({}, &problems);
  const std::string file = room.file("home/mesarion/mesarion.conf");
  EXPECT_THAT(problems, ElementsAre(file + ":1: line too long (skipped)", HasSubstr(file + ":2: key 'rotate'")));
  EXPECT_TRUE(o.dataDir.empty());
  EXPECT_TRUE(o.kiosk);
}

TEST(ConfigurationFile, EveryBadValueIsRefused) {
  const std::vector<std::pair<std::string, std::string>> bad{
      {"fullscreen", "maybe"},      {"tuio-port", "0"}, {"tuio-port", "70000"}, {"tuio-port", "33a"},
      {"tuio-listen", "localhost"}, {"voice", "en"},    {"dwell-speed", "0.1"}, {"dwell-speed", "nan"},
      {"dwell-speed", "5"},         {"data-dir", ""},   {"rotate", "-90"},      {"mirror-x", "2"},
      {"camera", "video0"}};
  for (const auto& [key, value] : bad) {
    Classroom room;
    room.user(key + " = " + value + "\n");
    std::vector<std::string> problems;
    const Options o = room.start({}, &problems);
    ASSERT_EQ(problems.size(), 1U) << key << " = " << value;
    EXPECT_THAT(problems[0], HasSubstr(":1: key '" + key + "'"));
    EXPECT_EQ(o.tuioPort, 3333);
  }
}

// The extra file changes only the rotation, from the user's 90 to 180. Kiosk from the user's file
// and mute from the system's remain, so --config adds a layer and does not replace the standard
// files.
TEST(ConfigurationFile, ConfigOptionIsReadLastAndMustExist) {
  Classroom room;
  room.user("rotate = 90\nkiosk = true\n");
  room.site("mute = true\n");
  // Directly in the temporary folder, outside the places searched, so it is read only because it
  // is named.
  const std::string extra = room.file("extra.conf");
  // The unnamed stream is closed at the end of this statement, so the text is on disk before the
  // files are read.
  std::ofstream(extra) << "rotate = 180\n";
  const Options o = room.start({"--config", extra});
  EXPECT_EQ(o.orientation.rotate, 180);
  EXPECT_TRUE(o.kiosk);
  EXPECT_TRUE(o.mute);

  std::vector<std::string> problems;
  Options missing;
  // With no standard files in the list, the one problem can come only from the named file. A file
  // asked for by name must exist, whereas an absent standard one passes silently.
  problems = applyConfiguration({}, room.file("none.conf"), missing);
  EXPECT_THAT(problems, ElementsAre(HasSubstr("none.conf: no such configuration file")));
}

// The example a teacher copies names every key, with its default, and reads cleanly.
TEST(ConfigurationFile, ShippedExampleNamesEveryKeyAndChangesNothing) {
  const std::filesystem::path example = std::filesystem::path(MESARION_SOURCE_DIR) / "data" / "mesarion.conf";
  Options o;
  EXPECT_THAT(applyConfigurationFile(example, o), IsEmpty());
  const Options defaults;
  EXPECT_EQ(o.kiosk, defaults.kiosk);
  EXPECT_EQ(o.tuioPort, defaults.tuioPort);
  EXPECT_EQ(o.virtualTable, defaults.virtualTable);
  EXPECT_EQ(o.voice, defaults.voice);
  EXPECT_TRUE(o.orientation.identity());
  const std::string text = mesarion::testing::readBytes(example);
  for (const std::string& key : configurationKeys()) {
    // Set, or shown commented out where it has no one default.
    const bool named =
        text.find("\n" + key + " = ") != std::string::npos || text.find("\n; " + key + " = ") != std::string::npos;
    EXPECT_TRUE(named) << key;
  }
}

// Without XDG_CONFIG_DIRS the system's file is /etc/xdg's; without XDG_CONFIG_HOME
// the user's is under ~/.config.
TEST(ConfigurationFile, StandardPlacesWithoutTheXdgVariables) {
  const auto files = configurationFiles(
      [](const char* name) -> const char* { return std::string(name) == "HOME" ? "/home/maestra" : nullptr; });
  EXPECT_THAT(files, ElementsAre(std::filesystem::path("/etc/xdg/mesarion/mesarion.conf"),
                                 std::filesystem::path("/home/maestra/.config/mesarion/mesarion.conf")));
  // Relative folders are ignored, as the base directory specification says.
  const auto relative = configurationFiles([](const char* name) -> const char* {
    const std::string n = name;
    return n == "XDG_CONFIG_DIRS" ? "etc:/opt/xdg" : n == "XDG_CONFIG_HOME" ? "conf" : n == "HOME" ? "/h" : nullptr;
  });
  EXPECT_THAT(relative, ElementsAre(std::filesystem::path("/opt/xdg/mesarion/mesarion.conf"),
                                    std::filesystem::path("/h/.config/mesarion/mesarion.conf")));
}

}  // namespace
}  // namespace mesarion::app
