// The exercise when the stores fail under it: a write refused during play (a
// connection that may only read, a full disk) and a database another program holds.
// The child still gets the answer's feedback, the screen says that nothing is
// saved, and the log names the file and the statement once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "ExerciseFixture.h"
#include "data/ComandoDB.h"
#include "data/PlayerKeys.h"
#include "common/Log.h"
#include "store/Sqlite.h"
#include "navigation/TableFixture.h"

namespace mesarion::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::size_t errorsNaming(const engine::log::Capture& log, const std::string& text) {
  std::size_t n = 0;
  for (const auto& line : log.lines()) {
    n += line.level == engine::LogLevel::Error && line.text.find(text) != std::string::npos ? 1 : 0;
  }
  return n;
}

// Every write on these connections fails from now on, as on a full or read-only disk.
void refuseWrites(engine::sqlite::Connection& connection) { connection.exec("PRAGMA query_only = ON"); }

TEST(StorageFaults, ASaveThatFailsDuringPlayStillGivesTheFeedbackAndTheNoticeOnce) {
  ExerciseFixture x;
  x.startExercise();
  ASSERT_EQ(x.gc().Respuesta, 3);
  refuseWrites(data::ComandoDB::current().connection());
  refuseWrites(x.f.engine->settings().connection());
  engine::log::Capture log;
  x.speaker.clear();
  x.answer("3");

  const auto spoken = x.speaker.spokenTexts();
  ASSERT_FALSE(spoken.empty());
  EXPECT_EQ(spoken.front(), "Felicidades. Respuesta correcta");
  // The badge panels come first, one at a time, then the end panel.
  x.closeBadges();
  EXPECT_TRUE(x.object("PanelFinal").shownSelf());
  EXPECT_EQ(x.object("PanelFinal/Mensaje").getComponent<engine::Text>()->text(), "¡Felicidades, lo has logrado!");

  const engine::StorageStatus& status = x.f.engine->storageStatus();
  EXPECT_FALSE(status.saving());
  EXPECT_THAT(status.notice(), StartsWith("No se puede guardar el progreso: "));
  EXPECT_THAT(status.notice(), HasSubstr(x.f.data.path().string()));
  const std::string db = (x.f.data / "Mesarion.db").string();
  EXPECT_EQ(errorsNaming(log, db), 1U);
  EXPECT_EQ(errorsNaming(log, "update Niveles SET Estrellas"), 1U);
  EXPECT_EQ(errorsNaming(log, (x.f.data / "settings.db").string()), 1U);
  // Nothing was saved, and nothing half.
  EXPECT_EQ(x.query("SELECT Estrellas FROM Niveles WHERE Nivel = 5"), 0);
  EXPECT_EQ(queryInt(x.f.data / "settings.db", "SELECT value FROM settings WHERE key = 'DineroUsuario'"), 0);
  // Coins come with the level they are won on: a level not kept earns none.
  EXPECT_EQ(x.setting("DineroUsuario"), 0);

  // The next answers are judged and heard too, without another error line.
  x.takeOut("3");
  x.gc().JuegoNuevo();
  x.f.frames(200, ExerciseFixture::kDt);
  x.speaker.clear();
  x.answer("3");
  EXPECT_EQ(x.speaker.spokenTexts().front(), "Felicidades. Respuesta correcta");
  EXPECT_EQ(errorsNaming(log, db), 1U);
  EXPECT_GE(status.failures(), 3);
}

// A right answer's result is the level's stars and record, the next level's
// unlock, the answer's row and the coins: when one store refuses it, the files
// never hold part of it the other would contradict.
struct HalfSave {
  const char* name;
  bool databaseTakes;
  bool settingsTake;
  // What the files hold afterwards, and the coins the game goes on with.
  int stars;
  int answerRows;
  int coinsInFile;
  int coinsPlayed;
};

class ResultSave : public ::testing::TestWithParam<HalfSave> {};

TEST_P(ResultSave, IsAllOrNothing) {
  const HalfSave& c = GetParam();
  ExerciseFixture x;
  x.startExercise();
  ASSERT_EQ(x.gc().Respuesta, 3);
  if (!c.databaseTakes) refuseWrites(data::ComandoDB::current().connection());
  if (!c.settingsTake) refuseWrites(x.f.engine->settings().connection());
  x.answer("3");
  EXPECT_EQ(x.query("SELECT Estrellas FROM Niveles WHERE Nivel = 5"), c.stars);
  EXPECT_EQ(x.query("SELECT Estado FROM Niveles WHERE Nivel = 6"), c.stars > 0 ? 1 : 0) << "the next level's unlock";
  EXPECT_EQ(x.query("SELECT count(*) FROM Respuestas"), c.answerRows);
  EXPECT_EQ(
      queryInt(x.f.data / "settings.db", "SELECT coalesce(max(value), 0) FROM settings WHERE key = 'DineroUsuario'"),
      c.coinsInFile);
  EXPECT_EQ(x.setting("DineroUsuario"), c.coinsPlayed);
}

const HalfSave kHalfSaves[] = {
    {"BothStoresTakeIt", true, true, 3, 1, 150, 150},
    // The coins wait in memory for the settings file; the level is won already.
    {"TheSettingsRefuseTheCoins", true, false, 3, 1, 0, 150},
    // No coins for a level the database could not keep, in the file or in play.
    {"TheDatabaseRefusesTheLevel", false, true, 0, 0, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Stores, ResultSave, ::testing::ValuesIn(kHalfSaves),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(StorageFaults, ADatabaseHeldByAnotherProgramIsWaitedForThenTheScreenSaysSo) {
  ExerciseFixture x;
  fs::copy_file(x.f.assets / "db/Mesarion.db", x.f.data / "Mesarion.db");
  engine::sqlite::Connection other(x.f.data / "Mesarion.db", engine::sqlite::OpenMode::ReadWrite);
  other.exec("BEGIN EXCLUSIVE");
  engine::log::Capture log;
  x.startExercise();

  const engine::StorageStatus& status = x.f.engine->storageStatus();
  EXPECT_THAT(status.notice(), StartsWith("No se pueden leer los ejercicios: "));
  EXPECT_THAT(status.notice(), HasSubstr(x.f.data.path().string()));
  EXPECT_EQ(errorsNaming(log, (x.f.data / "Mesarion.db").string()), 1U);
  EXPECT_TRUE(x.gc().Pregunta.empty());
  other.exec("ROLLBACK");
}

// A small file system of its own over the data folder, seen by this process
// only, and filled up once the game has its database on it.
class FullDisk {
 public:
  explicit FullDisk(const fs::path& folder) : folder_(folder) {
    // CTest runs each test in a process of its own, so there are no other threads to share the mounts with.
    if (::unshare(CLONE_NEWNS) != 0) {
      problem_ = std::string("no mount namespace: ") + std::strerror(errno);
      return;
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") != 0) {
      problem_ = std::string("cannot mount a small file system: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~FullDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  const std::string& problem() const { return problem_; }

  // Writes a filler file until the file system has no room left.
  void fill() const {
    const int fd = ::open((folder_ / "relleno").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    const std::string byte(1, 'x');
    while (::write(fd, byte.data(), 1) > 0) {
    }
    ::close(fd);
  }

 private:
  fs::path folder_;
  bool mounted_ = false;
  std::string problem_;
};

TEST(StorageFaults, AFullDiskDuringPlayStillGivesTheFeedbackAndTheNotice) {
  ExerciseFixture x;
  // The settings stay on the disk they were opened on; the database is copied onto the small one.
  FullDisk disk(x.f.data.path());
  if (!disk.problem().empty()) GTEST_SKIP() << disk.problem() << " (needs root and mount rights)";
  x.startExercise();
  ASSERT_TRUE(fs::exists(x.f.data / "Mesarion.db"));
  ASSERT_EQ(x.gc().Respuesta, 3);
  disk.fill();
  engine::log::Capture log;
  x.speaker.clear();
  x.answer("3");

  ASSERT_FALSE(x.speaker.spokenTexts().empty());
  EXPECT_EQ(x.speaker.spokenTexts().front(), "Felicidades. Respuesta correcta");
  x.closeBadges();
  EXPECT_TRUE(x.object("PanelFinal").shownSelf());
  EXPECT_THAT(x.f.engine->storageStatus().notice(), StartsWith("No se puede guardar el progreso: "));
  EXPECT_EQ(errorsNaming(log, (x.f.data / "Mesarion.db").string()), 1U);
  EXPECT_EQ(x.query("SELECT Estrellas FROM Niveles WHERE Nivel = 5"), 0);
}

// How the saves fail while a child picks a level on the map.
enum class Fault { RefusedWrites, FullDisk };

struct ChosenLevelCase {
  const char* name;
  Fault fault;
  // The level stored by an earlier game; none on a fresh folder.
  std::optional<int> earlierLevel;
};

// The real map and exercise scenes, figures moved by TUIO frames: the level the
// child picked is the one asked and judged, whether or not the choice was saved.
class ChosenLevelUnsaved : public TableFixture, public ::testing::WithParamInterface<ChosenLevelCase> {
 protected:
  static constexpr int kChosen = 2;

  std::string question(int nivel) const {
    return dbText("SELECT Pregunta FROM TablaActividades WHERE Actividad = 1 AND NivelActividad = " +
                  std::to_string(nivel));
  }
  std::int64_t answer(int nivel) const {
    return db("SELECT Respuesta FROM TablaActividades WHERE Actividad = 1 AND NivelActividad = " +
              std::to_string(nivel));
  }
  // A game started on the data folder as it is now, settings file and all.
  void restartGame() {
    engine =
        std::make_unique<engine::Engine>(engine::Platform(MESARION_BUILD_ASSETS, data.path()),
                                         std::make_unique<engine::Settings>(data / engine::Settings::kFileName), audio);
    engine->services().provide<speech::Speaker>(&speaker);
    engine->loadSceneList();
  }
};

TEST_P(ChosenLevelUnsaved, IsTheLevelAskedAndJudged) {
  const ChosenLevelCase& c = GetParam();
  std::optional<FullDisk> disk;
  if (c.fault == Fault::FullDisk) {
    disk.emplace(data.path());
    if (!disk->problem().empty()) GTEST_SKIP() << disk->problem() << " (needs root and mount rights)";
    // The settings file on the small disk too.
    restartGame();
  }
  // Level 1 won in an earlier game: level 2 is open.
  fs::copy_file(fs::path(MESARION_BUILD_ASSETS) / "db" / "Mesarion.db", databaseCopy());
  {
    engine::sqlite::Connection earlier(databaseCopy(), engine::sqlite::OpenMode::ReadWrite);
    earlier.exec("UPDATE Niveles SET Estado = 1 WHERE Actividad = 1 AND Nivel <= 2");
  }
  ASSERT_NE(question(kChosen), question(1));
  ASSERT_NE(answer(kChosen), answer(1));
  if (c.earlierLevel) engine->settings().set(data::keys::nivelActividad, *c.earlierLevel);

  if (disk) {
    disk->fill();
  } else {
    engine->settings().connection().exec("PRAGMA query_only = ON");
  }
  engine->loadSceneNow(kMap);
  frames(1);
  const auto& buttons = object("Niveles").children();
  ASSERT_GE(buttons.size(), static_cast<std::size_t>(kChosen));
  engine::SceneObject& chosen = *buttons[kChosen - 1];
  ASSERT_EQ(chosen.child(1)->getComponent<engine::Text>()->text(), std::to_string(kChosen));
  restFigureOn(chosen);
  ASSERT_TRUE(waitForScene(kExercise, kDwellFrames));
  liftFigures();
  ASSERT_TRUE(runUntil([&] { return shown("CajaFiguras"); }, kQuestionFrames))
      << "the figures never appeared after the question; log:\n"
      << logText(log);

  auto* gc = game::GameController::instance;
  ASSERT_NE(gc, nullptr);
  EXPECT_EQ(gc->Pregunta, question(kChosen));
  EXPECT_EQ(text("Pregunta"), question(kChosen));
  ASSERT_EQ(gc->Respuesta, answer(kChosen));
  speaker.clear();
  restFigureOn("Circulo", gc->Respuesta);
  const auto praised = [&] {
    const auto spoken = speaker.spokenTexts();
    return std::find(spoken.begin(), spoken.end(), "Felicidades. Respuesta correcta") != spoken.end();
  };
  ASSERT_TRUE(runUntil(praised, kDwellFrames)) << "the right figure was not judged right; log:\n" << logText(log);
  EXPECT_TRUE(gc->siguiente());

  // The choice never reached the file, and the screen says that nothing is saved.
  EXPECT_EQ(stored(data::keys::nivelActividad), c.earlierLevel.value_or(-1));
  EXPECT_FALSE(engine->storageStatus().saving());
  EXPECT_THAT(engine->storageStatus().notice(), StartsWith(std::string(engine::StorageStatus::kCannotSave)));
}

INSTANTIATE_TEST_SUITE_P(Saves, ChosenLevelUnsaved,
                         ::testing::Values(ChosenLevelCase{"RefusedOnAFreshFolder", Fault::RefusedWrites, std::nullopt},
                                           ChosenLevelCase{"RefusedAfterLevelOne", Fault::RefusedWrites, 1},
                                           ChosenLevelCase{"OnAFullDiskOnAFreshFolder", Fault::FullDisk, std::nullopt},
                                           ChosenLevelCase{"OnAFullDiskAfterLevelOne", Fault::FullDisk, 1}),
                         [](const ::testing::TestParamInfo<ChosenLevelCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace mesarion::testing
