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

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "ExerciseFixture.h"
#include "data/ComandoDB.h"
#include "engine/Log.h"
#include "engine/Sqlite.h"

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
  EXPECT_TRUE(x.object("PanelFinal").activeSelf());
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
  EXPECT_TRUE(x.object("PanelFinal").activeSelf());
  EXPECT_THAT(x.f.engine->storageStatus().notice(), StartsWith("No se puede guardar el progreso: "));
  EXPECT_EQ(errorsNaming(log, (x.f.data / "Mesarion.db").string()), 1U);
  EXPECT_EQ(x.query("SELECT Estrellas FROM Niveles WHERE Nivel = 5"), 0);
}

}  // namespace
}  // namespace mesarion::testing
