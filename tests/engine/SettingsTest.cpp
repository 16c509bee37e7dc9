#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/Log.h"
#include "engine/Settings.h"
#include "support/TempDir.h"

namespace mesarion::testing {
namespace {

using engine::Settings;

TEST(Settings, KeepsValuesAcrossAReopen) {
  TempDir dir;
  {
    Settings s(dir / "settings.db");
    EXPECT_FALSE(s.has("DineroUsuario"));
    EXPECT_EQ(s.get("DineroUsuario"), 0);
    s.set("DineroUsuario", 150);
    // The smallest 32-bit value is spelled as a subtraction because 2147483648 does not fit an
    // int, so its negation would have a wider type.
    s.set("nivelActividad", -2147483647 - 1);
    s.set("DineroUsuario", 300);
  }
  Settings s(dir / "settings.db");
  EXPECT_TRUE(s.has("DineroUsuario"));
  EXPECT_EQ(s.get("DineroUsuario"), 300);
  EXPECT_EQ(s.get("nivelActividad"), -2147483647 - 1);
  // Keys are case-sensitive.
  EXPECT_FALSE(s.has("dinerousuario"));
  s.deleteAll();
  EXPECT_FALSE(s.has("DineroUsuario"));
}

TEST(Settings, AValueSetBeforeAKillIsNeverLost) {
  TempDir dir;
  const auto file = dir / "settings.db";
  { Settings create(file); }
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(report[0]);
    Settings s(file);
    for (std::int32_t i = 1;; ++i) {
      s.set("DineroUsuario", i);
      // The number goes out only after set has returned, so a number in the pipe stands for a
      // finished set. _exit ends the child without running the test framework's code copied by the
      // fork.
      if (write(report[1], &i, sizeof i) != sizeof i) _exit(1);
    }
  }
  // While the parent held this end open, a read would block instead of failing if the child died
  // early.
  close(report[1]);
  std::int32_t reported = 0;
  // Let it write a good number of values, then kill it in the middle of its work.
  for (int n = 0; n < 200; ++n) {
    std::int32_t v = 0;
    ASSERT_EQ(read(report[0], &v, sizeof v), static_cast<ssize_t>(sizeof v));
    reported = v;
  }
  kill(child, SIGKILL);
  int status = 0;
  // Waiting makes sure the writer is gone before the file is opened again.
  waitpid(child, &status, 0);
  close(report[0]);
  ASSERT_TRUE(WIFSIGNALED(status));

  Settings s(file);
  // The child may have stored further values after the last one read here, so a larger number is
  // right too; a smaller one means a loss.
  EXPECT_GE(s.get("DineroUsuario"), reported);
}

TEST(Settings, ADamagedFileIsSetAsideAndReported) {
  TempDir dir;
  const auto file = dir / "settings.db";
  dir.write("settings.db", std::string(4096, '\x5a'));
  engine::log::Capture log;
  Settings s(file);
  EXPECT_EQ(s.get("DineroUsuario"), 0);
  s.set("DineroUsuario", 5);
  EXPECT_EQ(s.get("DineroUsuario"), 5);
  EXPECT_TRUE(log.contains(engine::LogLevel::Error, "settings.db is damaged"));
  int asideFiles = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    asideFiles += entry.path().filename().string().starts_with("settings.db.damaged-") ? 1 : 0;
  }
  EXPECT_EQ(asideFiles, 1);
}

}  // namespace
}  // namespace mesarion::testing
