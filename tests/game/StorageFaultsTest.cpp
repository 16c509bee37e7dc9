// The exercise when the stores fail under it: a write refused during play (the
// disk full, the file made read-only) and a database another program holds.
// The child still gets the answer's feedback, the screen says that nothing is
// saved, and the log names the file and the statement once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
  EXPECT_TRUE(x.object("PanelFinal").activeSelf());
  EXPECT_EQ(x.object("PanelFinal/Mensaje").getComponent<engine::Text>()->text(), "Felicidades lo has logrado!!!");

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

}  // namespace
}  // namespace mesarion::testing
