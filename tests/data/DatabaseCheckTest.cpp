// How much of the game database is read through at an open, from how the last use
// left the file, and that a damaged file is found whichever way it was left.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "common/Log.h"
#include "data/CheckMark.h"
#include "data/DatabaseError.h"
#include "data/GameDatabase.h"
#include "data/Statements.h"
#include "engine/Platform.h"
#include "store/Sqlite.h"
#include "support/DataFiles.h"
#include "support/TempDir.h"

namespace mesarion::testing {
namespace {

namespace fs = std::filesystem;
namespace sql = data::sql;
using data::FileCheck;
using data::GameDatabase;
using ::testing::HasSubstr;

class DatabaseCheck : public ::testing::Test {
 protected:
  DatabaseCheck() { makeDatabase(assets / "db/Mesarion.db", Content::Shipped); }

  void SetUp() override {
    // The marks live in the file's extended attributes; without them every open checks.
    writeBytes(data / "probe", "x");
    if (setxattr((data / "probe").c_str(), data::kCheckMarkAttribute, "x", 1, 0) != 0) {
      GTEST_SKIP() << "the temporary folder keeps no extended attributes";
    }
  }

  fs::path copy() const { return data / "Mesarion.db"; }
  engine::Platform platform() const { return engine::Platform(assets.path(), data.path()); }

  FileCheck checkAtOpen() {
    GameDatabase db;
    db.open(platform());
    return db.lastCheck();
  }

  TempDir assets;
  TempDir data;
};

void winLevel1(GameDatabase& db) {
  db.update(sql::saveLevelResult(3, 150, 1));
  db.update(sql::unlockLevel(2));
}

// The file's last write a minute back, as when a child played a while after it.
void writtenAMinuteAgo(const fs::path& file) {
  const auto then = std::chrono::system_clock::now() - std::chrono::minutes(1);
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(then.time_since_epoch()).count();
  const timespec times[2] = {{0, UTIME_OMIT}, {ns / 1'000'000'000, ns % 1'000'000'000}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// A game that played and closed the file as it quits.
void playAndClose(const engine::Platform& platform, const fs::path& file) {
  GameDatabase db;
  db.open(platform);
  winLevel1(db);
  writtenAMinuteAgo(file);
}

// A process that runs `steps` and stops without closing anything, as a killed game does.
void inAProcessThatDies(const std::function<void()>& steps) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    steps();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

struct LastUse {
  const char* name;
  void (*leave)(const engine::Platform& platform, const fs::path& file);
  FileCheck expected;
};

const LastUse kLastUses[] = {
    {"NeverOpened", [](const engine::Platform&, const fs::path&) {}, FileCheck::Quick},
    {"ClosedByAGame", playAndClose, FileCheck::None},
    {"ChangedByAnotherProgramSince",
     [](const engine::Platform& platform, const fs::path& file) {
       playAndClose(platform, file);
       engine::sqlite::Connection other(file, engine::sqlite::OpenMode::ReadWrite);
       other.exec("UPDATE Niveles SET Estrellas = 1 WHERE Nivel = 1");
     },
     FileCheck::Quick},
    {"LeftOpenByAGameThatStopped",
     [](const engine::Platform& platform, const fs::path& file) {
       playAndClose(platform, file);
       inAProcessThatDies([&platform] {
         auto* db = new GameDatabase();
         db->open(platform);
         winLevel1(*db);
       });
     },
     FileCheck::Full},
    {"AWriteCutShortSince",
     [](const engine::Platform& platform, const fs::path& file) {
       playAndClose(platform, file);
       inAProcessThatDies([&file] {
         auto* other = new engine::sqlite::Connection(file, engine::sqlite::OpenMode::ReadWrite);
         other->exec("BEGIN IMMEDIATE");
         other->exec("UPDATE Niveles SET Estrellas = 2");
       });
     },
     FileCheck::Full},
};

class LastUseOfTheFile : public DatabaseCheck, public ::testing::WithParamInterface<LastUse> {};

TEST_P(LastUseOfTheFile, DecidesTheCheckAtTheNextOpen) {
  fs::create_directories(data.path());
  GetParam().leave(platform(), copy());
  EXPECT_EQ(checkAtOpen(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Uses, LastUseOfTheFile, ::testing::ValuesIn(kLastUses),
                         [](const auto& c) { return std::string(c.param.name); });

// A file system keeps times to a tick: a write within the tick of the close's would
// leave the time the mark holds, so a mark made close after a write vouches for nothing.
TEST_F(DatabaseCheck, AWriteJustBeforeTheCloseIsCheckedAtTheNextOpen) {
  playAndClose(platform(), copy());
  struct stat st {};
  ASSERT_EQ(stat(copy().c_str(), &st), 0);
  const auto written =
      std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
  const std::int64_t checkedAt = data::secondsSinceEpoch(std::chrono::system_clock::now());
  const auto now = std::chrono::system_clock::now();
  const struct {
    std::chrono::milliseconds closedAfterTheWrite;
    FileCheck expected;
  } cases[] = {
      {std::chrono::milliseconds(0), FileCheck::Quick},
      {std::chrono::milliseconds(5), FileCheck::Quick},
      {data::kRacyWrite - std::chrono::milliseconds(1), FileCheck::Quick},
      {data::kRacyWrite, FileCheck::None},
      {std::chrono::milliseconds(30'000), FileCheck::None},
  };
  for (const auto& c : cases) {
    data::markClean(copy(), checkedAt, written + c.closedAfterTheWrite);
    EXPECT_EQ(data::checkNeeded(copy(), now).check, c.expected) << c.closedAfterTheWrite.count() << " ms";
  }
}

TEST_F(DatabaseCheck, ACleanFileIsReadThroughAgainAfterAWeek) {
  playAndClose(platform(), copy());
  const auto now = std::chrono::system_clock::now();
  EXPECT_EQ(data::checkNeeded(copy(), now).check, FileCheck::None);
  EXPECT_EQ(data::checkNeeded(copy(), now + data::kRecheckAfter).check, FileCheck::Quick);
  // A clock set back by a day cannot vouch for the age of the check.
  EXPECT_EQ(data::checkNeeded(copy(), now - std::chrono::hours(24)).check, FileCheck::Quick);
  // The week counts from the check, not from the last close.
  playAndClose(platform(), copy());
  EXPECT_EQ(data::checkNeeded(copy(), now + data::kRecheckAfter).check, FileCheck::Quick);
}

// What is found in the mark is outside input like any file: only the game's own exact
// marks count.
TEST_F(DatabaseCheck, AMarkThatIsNotTheGamesIsCheckedAsAnUnknownFile) {
  playAndClose(platform(), copy());
  std::vector<char> good(128);
  const ssize_t n = getxattr(copy().c_str(), data::kCheckMarkAttribute, good.data(), good.size());
  ASSERT_GT(n, 0);
  const std::string clean(good.data(), static_cast<std::size_t>(n));
  ASSERT_EQ(data::checkNeeded(copy(), std::chrono::system_clock::now()).check, FileCheck::None) << clean;

  const struct {
    std::string mark;
    FileCheck expected;
  } marks[] = {
      {"", FileCheck::Quick},
      {"clean", FileCheck::Quick},
      {clean + " 7", FileCheck::Quick},
      {clean.substr(0, clean.rfind(' ')), FileCheck::Quick},
      {"Clean" + clean.substr(5), FileCheck::Quick},
      {"clean  " + clean.substr(6), FileCheck::Quick},
      {"clean x" + clean.substr(6), FileCheck::Quick},
      {"clean 99999999999999999999999" + clean.substr(clean.find(' ', 6)), FileCheck::Quick},
      {std::string("clean\0", 6) + clean.substr(6), FileCheck::Quick},
      {"in-use", FileCheck::Full},
      {"in-use and more", FileCheck::Full},
  };
  for (const auto& m : marks) {
    ASSERT_EQ(setxattr(copy().c_str(), data::kCheckMarkAttribute, m.mark.data(), m.mark.size(), 0), 0);
    EXPECT_EQ(data::checkNeeded(copy(), std::chrono::system_clock::now()).check, m.expected) << m.mark;
  }
}

struct Damage {
  const char* name;
  std::string (*make)(const std::string& file);
};

const Damage kDamages[] = {
    {"OverwrittenPagesOfTheSameSize",
     [](const std::string& file) { return file.substr(0, 4096) + std::string(file.size() - 4096, '\x5a'); }},
    {"TruncatedAfterTheFirstPage", [](const std::string& file) { return file.substr(0, 4096); }},
    {"NotADatabase", [](const std::string& file) { return std::string(file.size(), 'x'); }},
};

class DamageAfterACleanClose : public DatabaseCheck, public ::testing::WithParamInterface<Damage> {};

// A file the game closed clean and that was then spoiled is found and replaced as a
// damaged file always was.
TEST_P(DamageAfterACleanClose, IsFoundAtTheNextOpen) {
  playAndClose(platform(), copy());
  const std::string damaged = GetParam().make(readBytes(copy()));
  writeBytes(copy(), damaged);
  engine::log::Capture log;
  GameDatabase db;
  db.open(platform());
  EXPECT_EQ(db.scalar(sql::countAllLevels()), shippedLevels());
  EXPECT_EQ(queryInt(copy(), "SELECT Estrellas FROM Niveles WHERE Nivel = 1"), 0);
  EXPECT_TRUE(log.contains(engine::LogLevel::Error, "copied again"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamageAfterACleanClose, ::testing::ValuesIn(kDamages),
                         [](const auto& c) { return std::string(c.param.name); });

// An index that no longer matches its table is what only the whole check sees: a
// file left open by a game that stopped gets it, and is replaced.
void spoilTheAnswersIndex(const fs::path& file) {
  engine::sqlite::Connection db(file, engine::sqlite::OpenMode::ReadWrite);
  for (int i = 0; i < 20; ++i) {
    db.exec(
        "INSERT INTO Respuestas (Momento, Perfil, Actividad, Nivel, Pregunta, Figura, Correcta) VALUES "
        "('2026-03-01T09:30:00Z', 'Ana', " +
        std::to_string(i % 3 + 1) + ", " + std::to_string(i) + ", 'p', 1, " + std::to_string(i % 2) + ")");
  }
  db.exec("PRAGMA writable_schema = ON");
  db.exec(
      "UPDATE sqlite_schema SET sql = 'CREATE INDEX RespuestasPorNivel ON Respuestas (Nivel, Actividad, "
      "Correcta)' WHERE name = 'RespuestasPorNivel'");
}

TEST_F(DatabaseCheck, AGameThatStoppedHasTheWholeFileChecked) {
  playAndClose(platform(), copy());
  spoilTheAnswersIndex(copy());
  // Changed by another program, the file gets the quick check, which reads every page
  // but does not compare an index with its table.
  ASSERT_EQ(checkAtOpen(), FileCheck::Quick);
  ASSERT_EQ(queryInt(copy(), "SELECT COUNT(*) FROM Respuestas"), 20);

  inAProcessThatDies([this] {
    auto* db = new GameDatabase();
    db->open(platform());
  });
  engine::log::Capture log;
  GameDatabase db;
  db.open(platform());
  EXPECT_TRUE(log.contains(engine::LogLevel::Info, "checked whole"));
  EXPECT_TRUE(log.contains(engine::LogLevel::Error, "copied again"));
  EXPECT_EQ(queryInt(copy(), "SELECT COUNT(*) FROM Respuestas"), 0);
}

// A statement told of damage during play: the file is not vouched for at the close.
TEST_F(DatabaseCheck, DamageFoundDuringPlayHasTheWholeFileCheckedNext) {
  playAndClose(platform(), copy());
  {
    GameDatabase db;
    db.open(platform());
    ASSERT_EQ(db.lastCheck(), FileCheck::None);
    // The answers' table spoiled under the open connection.
    const std::int64_t page = queryInt(copy(), "SELECT rootpage FROM sqlite_schema WHERE name = 'Respuestas'");
    const std::int64_t pageSize = queryInt(copy(), "PRAGMA page_size");
    std::string bytes = readBytes(copy());
    ASSERT_LE(static_cast<std::size_t>(page * pageSize), bytes.size());
    std::fill_n(bytes.begin() + (page - 1) * pageSize, pageSize, '\xff');
    // A new change counter in the header: the connection reads its pages afresh.
    constexpr std::size_t kChangeCounter = 27;
    bytes[kChangeCounter] = static_cast<char>(bytes[kChangeCounter] + 1);
    writeBytes(copy(), bytes);
    EXPECT_THROW(db.scalar("SELECT COUNT(Pregunta) FROM Respuestas"), data::DatabaseError);
  }
  EXPECT_EQ(data::checkNeeded(copy(), std::chrono::system_clock::now()).check, FileCheck::Full);
}

}  // namespace
}  // namespace mesarion::testing
