// The real program in hostile conditions: stores the player may only read, a
// second game on the same data folder, signals without a window, a kill right
// after start-up, and start-ups that cannot work. Each ends with one clear
// message and the right exit status, and never loses what was saved.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "data/PlayerKeys.h"
#include "store/Settings.h"
#include "support/DataFiles.h"
#include "support/TempDir.h"

namespace mesarion::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

// Generous: sanitizer builds on a loaded machine are slow.
constexpr auto kRunTimeout = 120s;
constexpr const char* kSetpriv = "/usr/bin/setpriv";

std::vector<std::string> linesWith(const std::string& text, const std::string& part) {
  std::vector<std::string> found;
  for (const auto& line : linesOf(text)) {
    if (line.find(part) != std::string::npos) found.push_back(line);
  }
  return found;
}

std::string readIfThere(const fs::path& file) {
  std::error_code ec;
  return fs::exists(file, ec) ? readBytes(file) : std::string();
}

// Waits until the file holds `text`; false at the deadline.
bool waitForText(const fs::path& file, const std::string& text, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (readIfThere(file).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// A data folder and the game's terminal output beside it.
struct GameRun {
  TempDir root;
  fs::path data = root / "data";
  fs::path out = root / "game.out";
  fs::path err = root / "game.err";

  GameRun() { fs::create_directories(data); }

  std::vector<std::string> game(std::vector<std::string> extra, std::vector<std::string> before = {},
                                bool withDataDir = true) const {
    std::vector<std::string> args = std::move(before);
    for (std::string a : {std::string(MESARION_PROGRAM), std::string("--tuio-port"), std::to_string(freeUdpPort())}) {
      args.push_back(a);
    }
    if (withDataDir) {
      args.push_back("--data-dir");
      args.push_back(data.string());
    }
    for (auto& a : extra) args.push_back(std::move(a));
    return args;
  }
  std::string terminal() const { return readIfThere(err); }
  fs::path log() const { return data / "mesarion.log"; }
};

int exitStatus(ChildProcess& child, const std::string& terminal) {
  const auto status = child.wait(kRunTimeout);
  if (!status) {
    ADD_FAILURE() << "the game did not end\n" << terminal;
    return -1;
  }
  if (!WIFEXITED(*status)) {
    ADD_FAILURE() << describeStatus(*status) << "\n" << terminal;
    return -1;
  }
  return WEXITSTATUS(*status);
}

// ---- Start-ups that cannot work: one line, status 1 or 2, nothing written.

struct Refusal {
  const char* name;
  std::vector<std::string> before;  // an `env` prefix for the environment of the case
  std::vector<std::string> args;
  int status;
  const char* says;
};

const std::vector<Refusal> kRefusals = {
    {"HomeUnset",
     {"/usr/bin/env", "-u", "HOME", "-u", "XDG_DATA_HOME", "-u", "XDG_STATE_HOME"},
     {"--headless", "--seconds", "0.1"},
     1,
     "HOME is not set"},
    {"NoDisplay",
     {"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER"},
     {"--seconds", "0.1"},
     1,
     "there is no display: use --headless"},
    // A Spanish locale reads the same refusal from the catalogue.
    {"NoDisplayInSpanish",
     {"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER", "LANGUAGE=es"},
     {"--seconds", "0.1"},
     1,
     "No hay pantalla: usa --headless"},
    {"ScreenshotIntoAMissingFolder", {}, {"--screenshot", "SCREENSHOT", "--seconds", "0.1"}, 1, "does not exist"},
    // 192.0.2.1 is a documentation address, on no machine: binding it sends nothing.
    {"ListenAddressOfAnotherMachine",
     {},
     {"--headless", "--seconds", "0.1", "--tuio-listen", "192.0.2.1"},
     1,
     "not an address of this machine"},
    {"SecondsNotANumber", {}, {"--headless", "--seconds", "nan"}, 2, "finite number"},
    {"SecondsInfinite", {}, {"--headless", "--seconds", "inf"}, 2, "finite number"},
};

class StartUpRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(StartUpRefusal, OneLineTheRightStatusAndNothingWritten) {
  const Refusal& c = GetParam();
  GameRun run;
  std::vector<std::string> args = c.args;
  for (auto& a : args) {
    if (a == "SCREENSHOT") a = (run.root / "no-such-folder" / "shot.png").string();
  }
  // Without HOME the game is given no data folder either: that is the case.
  ChildProcess game(run.game(args, c.before, std::string(c.name) != "HomeUnset"), run.out, run.err);
  const int status = exitStatus(game, run.terminal());
  EXPECT_EQ(status, c.status) << run.terminal();
  const auto said = linesWith(run.terminal(), "mesarion: ");
  ASSERT_EQ(said.size(), 1U) << run.terminal();
  EXPECT_THAT(said[0], HasSubstr(c.says));
  EXPECT_LT(said[0].size(), 200U);
  EXPECT_FALSE(fs::exists(run.data / engine::Settings::kFileName)) << "the game went on to open its stores";
}

INSTANTIATE_TEST_SUITE_P(Cases, StartUpRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& p) { return std::string(p.param.name); });

// A game database that cannot be opened at all (a folder in its place): one line that
// names it, in the user's words, and the reason.
TEST(StartUpWithoutTheDatabase, OneLineNamesItAndWhy) {
  GameRun run;
  fs::create_directories(run.data / "Mesarion.db" / "dentro");
  ChildProcess game(run.game({"--headless", "--seconds", "0.1"}), run.out, run.err);
  EXPECT_EQ(exitStatus(game, run.terminal()), 1);
  const auto said = linesWith(run.terminal(), "mesarion: ");
  ASSERT_EQ(said.size(), 1U) << run.terminal();
  EXPECT_THAT(said[0], HasSubstr("cannot open the game's database " + (run.data / "Mesarion.db").string() + ": "));
  EXPECT_THAT(said[0], HasSubstr("directory"));
}

// ---- One game per data folder, signals, the log.

// Starts a game that runs until it is told to stop, and waits for its first scene in the log file.
void startUntilStopped(ChildProcess*& game, std::unique_ptr<ChildProcess>& owner, const GameRun& run) {
  owner = std::make_unique<ChildProcess>(run.game({"--headless"}), run.out, run.err);
  game = owner.get();
  ASSERT_TRUE(waitForText(run.log(), "Escena 0", 60s)) << "the start-up never reached the log file\n" << run.terminal();
}

TEST(OneGamePerDataFolder, ASecondGameSaysSoAndExitsOneWhileTheFirstPlaysOn) {
  GameRun run;
  ChildProcess* first = nullptr;
  std::unique_ptr<ChildProcess> owner;
  startUntilStopped(first, owner, run);

  const fs::path secondErr = run.root / "second.err";
  // Said in Spanish where the locale asks for it.
  ChildProcess second(run.game({"--headless", "--seconds", "5"}, {"/usr/bin/env", "LANGUAGE=es"}),
                      run.root / "second.out", secondErr);
  EXPECT_EQ(exitStatus(second, readIfThere(secondErr)), 1);
  const auto said = linesWith(readIfThere(secondErr), "mesarion: ");
  ASSERT_EQ(said.size(), 1U) << readIfThere(secondErr);
  EXPECT_THAT(said[0], HasSubstr("Mesarion ya está abierto con esta carpeta de datos"));

  EXPECT_FALSE(first->wait(0ms).has_value()) << "the first game ended";
  first->signal(SIGTERM);
  EXPECT_EQ(exitStatus(*first, run.terminal()), 0);
}

// ---- One game per child: a profile's folder is locked as a profile and as a data folder.

// A child's folder, played by name in the data folder or as a data folder of its own.
struct ProfileFolderRun : GameRun {
  fs::path ana = data / "perfiles" / "Ana";

  ProfileFolderRun() { fs::create_directories(ana); }

  std::vector<std::string> byProfile(std::vector<std::string> extra) const {
    extra.insert(extra.begin(), {"--profile", "Ana"});
    return game(std::move(extra));
  }
  std::vector<std::string> byFolder(std::vector<std::string> extra) const {
    extra.insert(extra.begin(), {"--data-dir", ana.string()});
    return game(std::move(extra), {}, false);
  }
  // Where each way of playing writes its log.
  fs::path logOf(bool profile) const { return (profile ? data : ana) / "mesarion.log"; }
};

class OneGamePerProfileFolder : public ::testing::TestWithParam<bool> {};

TEST_P(OneGamePerProfileFolder, ASecondGameInTheOtherRoleSaysSoAndExitsOne) {
  const bool profileFirst = GetParam();
  ProfileFolderRun run;
  auto play = [&run](bool profile, std::vector<std::string> extra) {
    return profile ? run.byProfile(std::move(extra)) : run.byFolder(std::move(extra));
  };
  ChildProcess first(play(profileFirst, {"--headless"}), run.out, run.err);
  ASSERT_TRUE(waitForText(run.logOf(profileFirst), "Escena 0", 60s)) << "the first game never started\n"
                                                                     << run.terminal();

  const fs::path secondErr = run.root / "second.err";
  ChildProcess second(play(!profileFirst, {"--headless", "--seconds", "5"}), run.root / "second.out", secondErr);
  EXPECT_EQ(exitStatus(second, readIfThere(secondErr)), 1);
  const auto said = linesWith(readIfThere(secondErr), "mesarion: ");
  ASSERT_EQ(said.size(), 1U) << readIfThere(secondErr);
  EXPECT_THAT(said[0], HasSubstr("Mesarion is already open with this data folder"));
  EXPECT_THAT(said[0], HasSubstr(run.ana.string()));

  EXPECT_FALSE(first.wait(0ms).has_value()) << "the first game ended\n" << run.terminal();
  first.signal(SIGTERM);
  EXPECT_EQ(exitStatus(first, run.terminal()), 0);
  // The first game's lock went with it: the other role plays now.
  ChildProcess third(play(!profileFirst, {"--headless", "--seconds", "0.1"}), run.root / "third.out", secondErr);
  EXPECT_EQ(exitStatus(third, readIfThere(secondErr)), 0) << readIfThere(secondErr);
}

INSTANTIATE_TEST_SUITE_P(Orders, OneGamePerProfileFolder, ::testing::Bool(), [](const auto& p) {
  return p.param ? std::string("ProfileGameFirst") : std::string("FolderGameFirst");
});

// "José" typed with a separate accent plays the folder made under the accented
// letter; a name drawn backwards by a right-to-left override is refused.
TEST(ProfileName, EitherFormPlaysTheOneFolderAndAnInvisibleCharacterIsRefused) {
  GameRun run;
  const fs::path jose = run.data / "perfiles" / "Jos\u00e9";
  fs::create_directories(jose);
  engine::Settings(jose / engine::Settings::kFileName).set(data::keys::DineroUsuario, 120);
  ChildProcess game(run.game({"--headless", "--seconds", "0.1", "--profile", "Jose\u0301"}), run.out, run.err);
  EXPECT_EQ(exitStatus(game, run.terminal()), 0) << run.terminal();
  EXPECT_THAT(readIfThere(run.log()), HasSubstr("Jos\u00e9"));
  std::vector<std::string> folders;
  for (const auto& entry : fs::directory_iterator(run.data / "perfiles")) folders.push_back(entry.path().filename());
  EXPECT_EQ(folders, (std::vector<std::string>{"Jos\u00e9"}));
  EXPECT_EQ(engine::Settings(jose / engine::Settings::kFileName).get(data::keys::DineroUsuario), 120);

  ChildProcess refused(run.game({"--headless", "--seconds", "0.1", "--profile", "\u202eanA"}), run.out, run.err);
  EXPECT_EQ(exitStatus(refused, run.terminal()), 2);
  const auto said = linesWith(run.terminal(), "mesarion: ");
  ASSERT_EQ(said.size(), 1U) << run.terminal();
  EXPECT_THAT(said[0], HasSubstr("no puede tener caracteres invisibles ni de control"));
  EXPECT_EQ(std::distance(fs::directory_iterator(run.data / "perfiles"), fs::directory_iterator()), 1);
}

// A child's folder deleted while they play: the game sees it, writes the money
// it still holds back where it belongs, and plays on to its end.
TEST(ProfileFolderDeleted, IsMadeAgainWithTheMoneyAndTheGamePlaysOn) {
  ProfileFolderRun run;
  engine::Settings(run.ana / engine::Settings::kFileName).set(data::keys::DineroUsuario, 300);
  ChildProcess game(run.byProfile({"--headless"}), run.out, run.err);
  ASSERT_TRUE(waitForText(run.log(), "Escena 0", 60s)) << run.terminal();
  fs::remove_all(run.ana);
  EXPECT_TRUE(waitForText(run.log(), "The profile's files are gone", 60s)) << run.terminal();
  EXPECT_TRUE(waitForText(run.log(), "were written again", 60s)) << run.terminal();
  EXPECT_FALSE(game.wait(0ms).has_value()) << "the game ended\n" << run.terminal();
  game.signal(SIGTERM);
  EXPECT_EQ(exitStatus(game, run.terminal()), 0);
  EXPECT_THAT(run.terminal(), ::testing::Not(HasSubstr("terminate called")));
  EXPECT_EQ(engine::Settings(run.ana / engine::Settings::kFileName).get(data::keys::DineroUsuario), 300);
}

// How a game is run: without a window, or in a window of SDL's dummy video driver
// (the window's own path through SDL, with no display and no GL driver needed).
struct SignalCase {
  const char* name;
  int signal;
  bool window;
};

std::vector<std::string> signalRunPrefix(bool window, bool interruptIgnored) {
  std::vector<std::string> before = {"/usr/bin/env"};
  if (window) {
    before.push_back("SDL_VIDEODRIVER=dummy");
    before.push_back("SDL_AUDIODRIVER=dummy");
  }
  // As `cmd &` from a script starts it: the shell hands SIGINT down ignored.
  if (interruptIgnored) {
    for (const char* a : {"/bin/sh", "-c", "trap '' INT; exec \"$0\" \"$@\""}) before.push_back(a);
  }
  return before;
}

void startSignalled(ChildProcess*& game, std::unique_ptr<ChildProcess>& owner, const GameRun& run, bool window,
                    bool interruptIgnored) {
  std::vector<std::string> extra;
  if (!window) extra.push_back("--headless");
  owner = std::make_unique<ChildProcess>(run.game(extra, signalRunPrefix(window, interruptIgnored)), run.out, run.err);
  game = owner.get();
  ASSERT_TRUE(waitForText(run.log(), "Escena 0", 60s)) << "the start-up never reached the log file\n" << run.terminal();
}

class QuitSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(QuitSignal, QuitsLikeClosingTheWindowAndClosesTheStores) {
  GameRun run;
  ChildProcess* game = nullptr;
  std::unique_ptr<ChildProcess> owner;
  startSignalled(game, owner, run, GetParam().window, false);
  game->signal(GetParam().signal);
  EXPECT_EQ(exitStatus(*game, run.terminal()), 0);
  EXPECT_THAT(readIfThere(run.log()), HasSubstr("received: quitting"));
  for (const char* side : {"settings.db-wal", "settings.db-shm", "Mesarion.db-journal"}) {
    EXPECT_FALSE(fs::exists(run.data / side)) << side << " was left: a store was not closed";
  }
  engine::Settings settings(run.data / engine::Settings::kFileName);
  EXPECT_EQ(settings.checkWritable(), "");
}

const SignalCase kQuitSignals[] = {
    {"TermHeadless", SIGTERM, false}, {"IntHeadless", SIGINT, false}, {"HangUpHeadless", SIGHUP, false},
    {"TermWindow", SIGTERM, true},    {"IntWindow", SIGINT, true},    {"HangUpWindow", SIGHUP, true},
};

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignal, ::testing::ValuesIn(kQuitSignals),
                         [](const auto& p) { return std::string(p.param.name); });

class IgnoredInterrupt : public ::testing::TestWithParam<bool> {};

TEST_P(IgnoredInterrupt, StaysIgnoredWithOrWithoutAWindow) {
  GameRun run;
  ChildProcess* game = nullptr;
  std::unique_ptr<ChildProcess> owner;
  startSignalled(game, owner, run, GetParam(), true);
  game->signal(SIGINT);
  // Nothing to wait for but time: an interrupt taken would end the game well within it.
  EXPECT_FALSE(game->wait(1500ms).has_value()) << "an interrupt started ignored ended the game\n" << run.terminal();
  game->signal(SIGTERM);
  EXPECT_EQ(exitStatus(*game, run.terminal()), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, IgnoredInterrupt, ::testing::Bool(),
                         [](const auto& p) { return p.param ? std::string("Window") : std::string("Headless"); });

TEST(LogFile, AKillRightAfterStartUpKeepsEveryLineOfIt) {
  GameRun run;
  ChildProcess* game = nullptr;
  std::unique_ptr<ChildProcess> owner;
  startUntilStopped(game, owner, run);
  game->kill();
  game->wait(kRunTimeout);
  const std::string file = readBytes(run.log());
  // Every line the terminal showed up to the first scene, in the file too.
  for (const auto& line : linesOf(run.terminal())) {
    const auto text = line.find("] ", line.find("] ") + 1);
    if (line.empty() || line.front() != '[' || text == std::string::npos) continue;
    EXPECT_THAT(file, HasSubstr(line.substr(text + 2))) << "lost from the log file";
    if (line.find("Escena 0") != std::string::npos) break;
  }
}

// ---- Stores the player may only read (as an unprivileged user).

class ReadOnlyStores : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the game as another user";
    if (::access(kSetpriv, X_OK) != 0) GTEST_SKIP() << "needs setpriv (util-linux) to drop to nobody";
    // The stores as a first run leaves them, with some money.
    ChildProcess first(run.game({"--headless", "--seconds", "0.1"}), run.out, run.err);
    ASSERT_EQ(exitStatus(first, run.terminal()), 0);
    engine::Settings(run.data / engine::Settings::kFileName).set(data::keys::DineroUsuario, 300);
    fs::permissions(run.root.path(), fs::perms(0755));
    for (const auto& entry : fs::directory_iterator(run.data)) fs::permissions(entry.path(), fs::perms(0444));
    fs::permissions(run.data, fs::perms(0555));
    before_ = readBytes(run.data / "Mesarion.db");
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(run.data, fs::perms(0755), ec);
  }

  std::vector<std::string> asNobody(std::vector<std::string> extra) const {
    return run.game(std::move(extra), {kSetpriv, "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
  }

  GameRun run;
  std::string before_;
};

TEST_F(ReadOnlyStores, TheGameStartsSaysNothingIsSavedAndPlaysOn) {
  ChildProcess game(asNobody({"--headless", "--seconds", "1", "--scene", "3"}), run.out, run.err);
  EXPECT_EQ(exitStatus(game, run.terminal()), 0) << run.terminal();
  const std::string terminal = run.terminal();
  const auto errors = linesWith(terminal, "] [error] ");
  ASSERT_EQ(errors.size(), 2U) << terminal;
  EXPECT_THAT(errors[0], HasSubstr((run.data / engine::Settings::kFileName).string()));
  EXPECT_THAT(errors[1], HasSubstr((run.data / "Mesarion.db").string()));
  for (const auto& e : errors) EXPECT_THAT(e, HasSubstr("will not be saved"));
  EXPECT_THAT(terminal, ::testing::Not(HasSubstr("terminate called")));
  EXPECT_EQ(readBytes(run.data / "Mesarion.db"), before_);
  EXPECT_EQ(engine::Settings(run.data / engine::Settings::kFileName).get(data::keys::DineroUsuario), 300);
}

// The lock of a folder the player may only read is taken all the same: a second
// game on it is refused while the first plays on.
TEST_F(ReadOnlyStores, ASecondGameOnTheFolderIsRefused) {
  ChildProcess first(asNobody({"--headless"}), run.out, run.err);
  // The log file cannot be written here: the first scene is awaited on the terminal.
  ASSERT_TRUE(waitForText(run.err, "Escena 0", 60s)) << run.terminal();

  const fs::path secondErr = run.root / "second.err";
  ChildProcess second(asNobody({"--headless", "--seconds", "5"}), run.root / "second.out", secondErr);
  EXPECT_EQ(exitStatus(second, readIfThere(secondErr)), 1) << readIfThere(secondErr);
  const auto said = linesWith(readIfThere(secondErr), "mesarion: ");
  ASSERT_EQ(said.size(), 1U) << readIfThere(secondErr);
  EXPECT_THAT(said[0], HasSubstr("Mesarion is already open with this data folder"));

  EXPECT_FALSE(first.wait(0ms).has_value()) << "the first game ended\n" << run.terminal();
  first.signal(SIGTERM);
  EXPECT_EQ(exitStatus(first, run.terminal()), 0);
}

TEST_F(ReadOnlyStores, ALevelThatCannotBeStoredIsOneMessageAndExitOne) {
  ChildProcess game(asNobody({"--headless", "--seconds", "1", "--level", "2"}), run.out, run.err);
  EXPECT_EQ(exitStatus(game, run.terminal()), 1) << run.terminal();
  const auto said = linesWith(run.terminal(), "mesarion: ");
  ASSERT_EQ(said.size(), 1U) << run.terminal();
  EXPECT_THAT(said[0], HasSubstr((run.data / engine::Settings::kFileName).string()));
  EXPECT_THAT(run.terminal(), ::testing::Not(HasSubstr("terminate called")));
}

// ---- A full disk at start-up: a small file system of the game's own, filled up
// after a first run, in a mount namespace that ends with the game.

constexpr const char* kUnshare = "/usr/bin/unshare";
constexpr int kNoMount = 97;

// $0 the game, $1 the data folder, $2 the table's port; then the options of the case.
constexpr const char* kOnAFullDisk = R"(d=$1; p=$2; shift 2
mount -t tmpfs -o size=512k tmpfs "$d" || exit 97
"$0" --headless --seconds 0.1 --tuio-port "$p" --data-dir "$d" >/dev/null 2>&1 || exit 98
head -c 4000000 /dev/zero > "$d/relleno" 2>/dev/null
exec "$0" --headless --tuio-port "$p" --data-dir "$d" "$@")";

struct FullDiskCase {
  const char* name;
  std::vector<std::string> args;
  int status;
};

class FullDiskAtStart : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDiskAtStart, OneClearMessageAndNoCrash) {
  if (::access(kUnshare, X_OK) != 0) GTEST_SKIP() << "needs unshare (util-linux) for a file system of its own";
  GameRun run;
  {
    ChildProcess probe({kUnshare, "--mount", "--propagation", "private", "/bin/true"}, run.out, run.err);
    const auto status = probe.wait(kRunTimeout);
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
      GTEST_SKIP() << "no mount namespace here: " << run.terminal();
    }
  }
  std::vector<std::string> command = {
      kUnshare, "--mount",    "--propagation",  "private",         "/bin/sh",
      "-c",     kOnAFullDisk, MESARION_PROGRAM, run.data.string(), std::to_string(freeUdpPort())};
  for (const auto& a : GetParam().args) command.push_back(a);
  ChildProcess game(command, run.out, run.err);
  const int status = exitStatus(game, run.terminal());
  if (status == kNoMount) GTEST_SKIP() << "cannot mount a small file system here: " << run.terminal();
  const std::string terminal = run.terminal();
  EXPECT_EQ(status, GetParam().status) << terminal;
  EXPECT_THAT(terminal, ::testing::Not(HasSubstr("terminate called")));
  const std::string settings = (run.data / engine::Settings::kFileName).string();
  if (GetParam().status == 0) {
    // Plays on, and says once for each store that nothing is saved.
    const auto errors = linesWith(terminal, "] [error] ");
    ASSERT_EQ(errors.size(), 2U) << terminal;
    EXPECT_THAT(errors[0], HasSubstr(settings));
    EXPECT_THAT(errors[1], HasSubstr((run.data / "Mesarion.db").string()));
  } else {
    const auto said = linesWith(terminal, "mesarion: cannot store the level");
    ASSERT_EQ(said.size(), 1U) << terminal;
    EXPECT_THAT(said[0], HasSubstr(settings));
  }
  // The log file that cannot be written is said once, not at every flush.
  EXPECT_LE(linesWith(terminal, "the log file cannot be written").size(), 1U) << terminal;
}

INSTANTIATE_TEST_SUITE_P(Cases, FullDiskAtStart,
                         ::testing::Values(FullDiskCase{"Playing", {"--seconds", "2", "--scene", "3"}, 0},
                                           FullDiskCase{"WithALevel", {"--seconds", "1", "--level", "2"}, 1}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace mesarion::testing
