#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

#include "common/Log.h"
#include "store/Settings.h"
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
      if (write(report[1], &i, sizeof i) != sizeof i) _exit(1);
    }
  }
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
  waitpid(child, &status, 0);
  close(report[0]);
  ASSERT_TRUE(WIFSIGNALED(status));

  Settings s(file);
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

struct Addition {
  const char* name;
  std::int32_t start;  // stored first; absent when 0
  std::int32_t delta;
  std::optional<std::int32_t> result;
  std::int32_t stored;
};

class SettingsAdd : public ::testing::TestWithParam<Addition> {};

TEST_P(SettingsAdd, AddsInTheFileAndRefusesAResultPast32Bits) {
  const Addition& c = GetParam();
  TempDir dir;
  Settings settings(dir / "settings.db");
  if (c.start != 0) settings.set("DineroUsuario", c.start);
  engine::log::Capture log;
  EXPECT_EQ(settings.add("DineroUsuario", c.delta), c.result);
  EXPECT_EQ(Settings(dir / "settings.db").get("DineroUsuario"), c.stored);
  EXPECT_EQ(log.contains(engine::LogLevel::Warning, "32-bit"), !c.result.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsAdd,
    ::testing::Values(Addition{"ToAnAbsentKey", 0, 150, 150, 150}, Addition{"ToAStoredValue", 300, 150, 450, 450},
                      Addition{"UpToTheLargest", INT32_MAX - 150, 150, INT32_MAX, INT32_MAX},
                      Addition{"PastTheLargest", INT32_MAX - 100, 150, std::nullopt, INT32_MAX - 100},
                      Addition{"PastTheSmallest", INT32_MIN + 10, -150, std::nullopt, INT32_MIN + 10}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Settings, TwoConnectionsAddingAtOnceLoseNothing) {
  TempDir dir;
  Settings first(dir / "settings.db");
  Settings second(dir / "settings.db");
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(first.add("DineroUsuario", 150));
    ASSERT_TRUE(second.add("DineroUsuario", 50));
  }
  EXPECT_EQ(first.get("DineroUsuario"), 50 * 200);
}

TEST(Settings, AFailedWriteIsReportedOnceInsteadOfThrown) {
  TempDir dir;
  Settings settings(dir / "settings.db");
  settings.set("DineroUsuario", 10);
  EXPECT_EQ(settings.checkWritable(), "");
  settings.connection().exec("PRAGMA query_only = ON");
  EXPECT_NE(settings.checkWritable(), "");
  EXPECT_THROW(settings.set("DineroUsuario", 20), engine::sqlite::Error);
  // A write that was thrown is not the game's either.
  EXPECT_EQ(settings.get("DineroUsuario"), 10);

  engine::StorageStatus status;
  settings.reportTo(&status);
  engine::log::Capture log;
  EXPECT_FALSE(settings.set("DineroUsuario", 20));
  EXPECT_EQ(settings.add("DineroUsuario", 5), 25);
  EXPECT_EQ(settings.get("DineroUsuario"), 25);
  EXPECT_EQ(Settings(dir / "settings.db").get("DineroUsuario"), 10);
  EXPECT_FALSE(status.saving());
  EXPECT_EQ(status.failures(), 2);
  EXPECT_EQ(status.notice().rfind("No se puede guardar el progreso: ", 0), 0U) << status.notice();
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(lines[0].level, engine::LogLevel::Error);
  EXPECT_NE(lines[0].text.find((dir / "settings.db").string()), std::string::npos) << lines[0].text;
  EXPECT_NE(lines[0].text.find("set DineroUsuario = 20"), std::string::npos) << lines[0].text;
}

// What the game wrote while the file refused it is what the game reads, key by
// key, until the file takes a write again; the file keeps what it had.
TEST(Settings, WhatAFailedWriteLeftIsReadBackUntilTheFileTakesIt) {
  TempDir dir;
  const auto file = dir / "settings.db";
  Settings settings(file);
  engine::StorageStatus status;
  settings.reportTo(&status);
  settings.set("DineroUsuario", 10);
  settings.set("PrimerIngreso", 1);
  settings.connection().exec("PRAGMA query_only = ON");

  EXPECT_FALSE(settings.set("nivelActividad", 2));
  EXPECT_TRUE(settings.has("nivelActividad"));
  EXPECT_EQ(settings.get("nivelActividad"), 2);
  EXPECT_FALSE(settings.saved("nivelActividad"));
  EXPECT_TRUE(settings.saved("DineroUsuario"));
  EXPECT_EQ(settings.add("DineroUsuario", 150), 160);
  EXPECT_EQ(settings.add("DineroUsuario", INT32_MAX), std::nullopt) << "past 32 bits in memory too";
  EXPECT_EQ(settings.get("DineroUsuario"), 160);
  EXPECT_FALSE(Settings(file).has("nivelActividad"));
  EXPECT_EQ(Settings(file).get("DineroUsuario"), 10);

  // A reset that is not saved still starts the game afresh.
  EXPECT_FALSE(settings.deleteAll());
  EXPECT_FALSE(settings.has("PrimerIngreso"));
  EXPECT_EQ(settings.get("DineroUsuario"), 0);
  EXPECT_FALSE(settings.saved("PrimerIngreso"));
  EXPECT_FALSE(settings.set("nivelActividad", 3));
  EXPECT_EQ(settings.get("nivelActividad"), 3);
  EXPECT_TRUE(Settings(file).has("PrimerIngreso"));

  // The next write that the file takes brings it up to the game: the deletion,
  // then what was written since.
  settings.connection().exec("PRAGMA query_only = OFF");
  EXPECT_TRUE(settings.set("idAvatar", 1));
  EXPECT_TRUE(settings.saved("nivelActividad"));
  EXPECT_FALSE(Settings(file).has("PrimerIngreso"));
  EXPECT_FALSE(Settings(file).has("DineroUsuario"));
  EXPECT_EQ(Settings(file).get("nivelActividad"), 3);
  EXPECT_EQ(Settings(file).get("idAvatar"), 1);

  // An addition to a value kept only in memory is to the game's value, not to the file's old one.
  settings.set("DineroUsuario", 10);
  settings.connection().exec("PRAGMA query_only = ON");
  EXPECT_FALSE(settings.set("DineroUsuario", 40));
  settings.connection().exec("PRAGMA query_only = OFF");
  EXPECT_EQ(settings.add("DineroUsuario", 5), 45);
  EXPECT_TRUE(settings.saved("DineroUsuario"));
  EXPECT_EQ(Settings(file).get("DineroUsuario"), 45);
}

}  // namespace
}  // namespace mesarion::testing
