#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <regex>
#include <string>
#include <vector>

#include "data/DatabaseError.h"
#include "data/GameDatabase.h"
#include "data/SchemaCheck.h"
#include "data/PackagedCopy.h"
#include "data/Statements.h"
#include "common/Log.h"
#include "engine/Platform.h"
#include "store/Sqlite.h"
#include "support/TempDir.h"
#include "support/DataFiles.h"

namespace mesarion::testing {
namespace {

namespace fs = std::filesystem;
namespace sql = data::sql;
using data::DatabaseError;
using data::GameDatabase;
using engine::LogLevel;
using ::testing::HasSubstr;

// A packaged assets folder holding the shipped database, and an empty writable folder.
class PackagedDatabase : public ::testing::Test {
 protected:
  PackagedDatabase() {
    makeDatabase(packaged(), Content::Shipped);
    // Taken before a test can change or remove the packaged file, as this is the reference for all
    // later comparisons.
    shippedBytes = readBytes(packaged());
  }

  fs::path packaged() const { return assets / "db/Mesarion.db"; }
  // Where open is expected to put its copy; the fixture itself does not create it.
  fs::path copy() const { return data / "Mesarion.db"; }
  engine::Platform platform() const { return engine::Platform(assets.path(), data.path()); }

  // Earns three stars on level 1 and unlocks level 2, as a right answer does.
  static void winLevel1(GameDatabase& db) {
    // The arguments are stars, score and level, in that order.
    db.update(sql::saveLevelResult(3, 150, 1));
    db.update(sql::unlockLevel(2));
  }

  // Returns bare file names in sorted order, since directory_iterator promises none. Mesarion.db
  // sorts before longer names that begin with it, so the tests find the database at index 0 and
  // the file set aside at index 1.
  std::vector<fs::path> filesInData() const {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(data.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir assets;
  TempDir data;
  std::string shippedBytes;
};

TEST_F(PackagedDatabase, FirstUseCopiesThePackagedFileAndUsesTheCopy) {
  GameDatabase db;
  db.open(platform());
  EXPECT_EQ(db.file(), copy());
  EXPECT_EQ(db.connectionString(), "URI=file:" + copy().string());
  // Has to come before winLevel1, which changes the copy.
  EXPECT_EQ(readBytes(copy()), shippedBytes);
  winLevel1(db);
  // Asks the file by its path and not through db, so the update must have reached the file while
  // db is still open.
  EXPECT_EQ(queryInt(copy(), "SELECT Estrellas FROM Niveles WHERE Nivel = 1"), 3);
  EXPECT_EQ(readBytes(packaged()), shippedBytes);
  EXPECT_FALSE(fs::exists(data::temporaryCopyPath(copy())));
}

TEST_F(PackagedDatabase, ASecondStartKeepsTheProgressOfTheFirst) {
  {
    GameDatabase first;
    first.open(platform());
    winLevel1(first);
  }
  GameDatabase second;
  second.open(platform());
  // One perfect level of all the activities' levels.
  EXPECT_EQ(second.scalar(sql::countPerfectLevels()), 1);
  EXPECT_EQ(second.levelPercentage(sql::countPerfectLevels()), static_cast<float>(100 / shippedLevels()));
  EXPECT_EQ(queryInt(copy(), "SELECT Estado FROM Niveles WHERE Nivel = 2"), 1);
  EXPECT_EQ(queryInt(copy(), "SELECT Record FROM Niveles WHERE Nivel = 1"), 150);
}

// What an interrupted first start leaves behind is never taken for the database.
TEST_F(PackagedDatabase, AnInterruptedCopyIsMadeAgain) {
  writeBytes(data::temporaryCopyPath(copy()), shippedBytes.substr(0, 4096));
  GameDatabase db;
  db.open(platform());
  EXPECT_EQ(readBytes(copy()), shippedBytes);
  EXPECT_FALSE(fs::exists(data::temporaryCopyPath(copy())));
  EXPECT_EQ(db.scalar(sql::countAllLevels()), shippedLevels());
}

TEST_F(PackagedDatabase, ALeftoverTemporaryFileDoesNotReplaceTheProgress) {
  {
    GameDatabase first;
    first.open(platform());
    winLevel1(first);
  }
  // This leftover is a complete database but has no progress in it. If open preferred it to the
  // existing copy, the three stars would be lost.
  writeBytes(data::temporaryCopyPath(copy()), shippedBytes);
  GameDatabase second;
  second.open(platform());
  EXPECT_EQ(queryInt(copy(), "SELECT Estrellas FROM Niveles WHERE Nivel = 1"), 3);
  EXPECT_FALSE(fs::exists(data::temporaryCopyPath(copy())));
}

// Lets this process write files only up to `bytes`, as a full disk would; a
// write past it fails instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  // SIGXFSZ is ignored before the limit is lowered, because its default action ends the process.
  // Once it is ignored, a write past the limit returns an error that the copying code can handle.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Only the soft limit is lowered. An unprivileged process cannot raise a hard limit again, so
    // the destructor could not restore it.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Undone in reverse order, so the signal stays ignored until the old limit is back.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  // A copy would restore the process settings a second time, at a moment of its own.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

// A first start whose copy stops half-way must not leave a truncated database
// that every later start would keep.
TEST_F(PackagedDatabase, ACopyCutShortLeavesNothingAndTheNextStartCopiesAgain) {
  ASSERT_GT(shippedBytes.size(), 8192U);
  {
    FileSizeLimit diskFull(8192);
    GameDatabase db;
    EXPECT_THROW(db.open(platform()), DatabaseError);
  }
  EXPECT_FALSE(fs::exists(copy()));
  EXPECT_FALSE(fs::exists(data::temporaryCopyPath(copy())));
  GameDatabase db;
  db.open(platform());
  EXPECT_EQ(readBytes(copy()), shippedBytes);
  EXPECT_EQ(db.scalar(sql::countAllLevels()), shippedLevels());
}

struct Damage {
  const char* name;
  // Turns the intact bytes into the damaged ones. It is a plain function pointer, so the lambdas
  // in the table cannot capture anything.
  std::string (*make)(const std::string& shipped);
};

// A file SQLite reports as damaged or not a database, or an empty one.
const Damage kDamages[] = {
    {"NotADatabase", [](const std::string&) { return std::string(5000, 'x'); }},
    {"TruncatedAfterTheFirstPage", [](const std::string& shipped) { return shipped.substr(0, 4096); }},
    {"OverwrittenPages",
     [](const std::string& shipped) { return shipped.substr(0, 4096) + std::string(shipped.size() - 4096, '\x5a'); }},
    {"Empty", [](const std::string&) { return std::string(); }},
};

// Two of the kinds keep the first 4096 bytes and with them the SQLite header, so looking at the
// start of the file is not enough to detect them.
class DamagedCopy : public PackagedDatabase, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedCopy, IsSetAsideWithATimeStampAndCopiedAgain) {
  const std::string damaged = GetParam().make(shippedBytes);
  writeBytes(copy(), damaged);
  engine::log::Capture log;
  GameDatabase db;
  db.open(platform());

  EXPECT_EQ(db.scalar(sql::countAllLevels()), shippedLevels());
  EXPECT_EQ(readBytes(copy()), shippedBytes);
  const auto names = filesInData();
  ASSERT_EQ(names.size(), 2U);
  EXPECT_EQ(names[0], "Mesarion.db");
  EXPECT_TRUE(std::regex_match(names[1].string(), std::regex(R"(Mesarion\.db\.damaged-\d{8}-\d{6}(-\d+)?)")))
      << names[1];
  EXPECT_EQ(readBytes(data / names[1].string()), damaged);

  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(lines[0].level, LogLevel::Error);
  EXPECT_THAT(lines[0].text, HasSubstr(copy().string()));
  EXPECT_THAT(lines[0].text, HasSubstr(names[1].string()));
  EXPECT_THAT(lines[0].text, HasSubstr("copied again"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedCopy, ::testing::ValuesIn(kDamages),
                         [](const auto& c) { return std::string(c.param.name); });

struct WrongType {
  const char* name;
  const char* sql;
  const char* column;
  // What the salvage could not keep, as the message says it.
  const char* lost;
  // A value of the salvaged file and what it must be.
  const char* check;
  std::int64_t expected;
};

// The progress every case starts from: level 1 won, level 2 open, a badge, an avatar.
constexpr const char* kPlayed =
    "UPDATE Niveles SET Estrellas = 3, Estado = 1, Record = 150 WHERE Nivel = 1;"
    "UPDATE Niveles SET Estado = 1 WHERE Nivel = 2;"
    "UPDATE RewardsUser SET Estado = 1 WHERE id = 1;"
    "UPDATE ProductosTienda SET EstadoProducto = 1 WHERE id = 2;";

// Files whose tables and columns are all there, with a column of another type
// than the game reads: they used to pass and then judge every answer wrong,
// and later to be set aside whole with every star in them.
const WrongType kWrongTypes[] = {
    {"AnswerDeclaredText",
     "ALTER TABLE TablaActividades RENAME COLUMN Respuesta TO RespuestaVieja;"
     "ALTER TABLE TablaActividades ADD COLUMN Respuesta TEXT;"
     "UPDATE TablaActividades SET Respuesta = 'tres'",
     "Respuesta", "las preguntas (se usan las del juego)",
     "SELECT Respuesta FROM TablaActividades WHERE NivelActividad = 1", 4},
    {"StarsHoldingText", "UPDATE Niveles SET Estrellas = 'tres' WHERE Nivel = 2", "Estrellas",
     "1 valor de Niveles.Estrellas (queda en 0)", "SELECT Estrellas + 10 * Estado FROM Niveles WHERE Nivel = 2", 10},
    {"QuestionHoldingBytes", "UPDATE TablaActividades SET Pregunta = X'41' WHERE NivelActividad = 1", "Pregunta",
     "las preguntas", "SELECT typeof(Pregunta) = 'text' FROM TablaActividades WHERE NivelActividad = 1", 1},
    {"PriceHoldingAFraction", "UPDATE ProductosTienda SET Precio = 1.5 WHERE id = 1", "Precio",
     "1 fila de ProductosTienda (queda lo que trae el juego)", "SELECT Precio FROM ProductosTienda WHERE id = 1", 100},
    {"LevelNumberHoldingText", "UPDATE Niveles SET Nivel = 'dos' WHERE Nivel = 2", "Nivel", "1 fila de Niveles",
     "SELECT count(*) FROM Niveles WHERE Nivel = 2 AND Actividad = 1", 1},
};

// The first case changes a declared type. The others leave the schema alone and store one
// unsuitable value, which SQLite allows because a type belongs to the value: 'tres' stays text and
// 1.5 stays a fraction in an INTEGER column, and X'41' stays a blob in a TEXT one.
class WrongTypedCopy : public PackagedDatabase, public ::testing::WithParamInterface<WrongType> {};

TEST_P(WrongTypedCopy, IsSalvagedKeepingEveryRowThatReadsAndSaysWhatWasNot) {
  fs::create_directories(copy().parent_path());
  fs::copy_file(packaged(), copy());
  {
    engine::sqlite::Connection other(copy(), engine::sqlite::OpenMode::ReadWrite);
    other.exec(kPlayed);
    other.exec(GetParam().sql);
  }
  const std::string wrong = readBytes(copy());
  engine::log::Capture log;
  GameDatabase db;
  db.open(platform());
  db.close();

  // The damaged original stays beside the salvaged file, untouched.
  const auto names = filesInData();
  ASSERT_EQ(names.size(), 2U);
  EXPECT_EQ(readBytes(data / names[1].string()), wrong);
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(lines[0].level, LogLevel::Error);
  EXPECT_THAT(lines[0].text, HasSubstr(GetParam().column));
  EXPECT_THAT(lines[0].text, HasSubstr("se conservó todo lo que se lee"));
  EXPECT_THAT(lines[0].text, HasSubstr("No se pudo conservar: " + std::string(GetParam().lost)));
  EXPECT_THAT(lines[0].text, HasSubstr("se guardó aparte en " + (data / names[1].string()).string()));

  // Every row that reads is there, and the file now passes the check.
  EXPECT_EQ(queryInt(copy(), "SELECT Estrellas FROM Niveles WHERE Nivel = 1"), 3);
  EXPECT_EQ(queryInt(copy(), "SELECT Record FROM Niveles WHERE Nivel = 1"), 150);
  EXPECT_EQ(queryInt(copy(), "SELECT Estado FROM RewardsUser WHERE id = 1"), 1);
  EXPECT_EQ(queryInt(copy(), "SELECT EstadoProducto FROM ProductosTienda WHERE id = 2"), 1);
  EXPECT_EQ(queryInt(copy(), "SELECT count(*) FROM Niveles"), shippedLevels());
  EXPECT_EQ(queryInt(copy(), GetParam().check), GetParam().expected);
  engine::sqlite::Connection check(copy(), engine::sqlite::OpenMode::ReadOnly);
  EXPECT_EQ(data::findSchemaProblem(check), "");
}

INSTANTIATE_TEST_SUITE_P(Columns, WrongTypedCopy, ::testing::ValuesIn(kWrongTypes),
                         [](const auto& c) { return std::string(c.param.name); });

// A second start finds nothing to salvage and keeps what the first kept.
TEST_F(PackagedDatabase, ASalvagedCopyIsPlayedOnAtTheNextStart) {
  fs::create_directories(copy().parent_path());
  fs::copy_file(packaged(), copy());
  {
    engine::sqlite::Connection other(copy(), engine::sqlite::OpenMode::ReadWrite);
    other.exec(kPlayed);
    other.exec("UPDATE Niveles SET Estrellas = 'tres' WHERE Nivel = 2");
  }
  {
    GameDatabase first;
    first.open(platform());
  }
  engine::log::Capture log;
  GameDatabase second;
  second.open(platform());
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(filesInData().size(), 2U);
  EXPECT_EQ(second.scalar("SELECT Estrellas FROM Niveles WHERE Nivel = 1"), 3);
}

TEST_F(PackagedDatabase, ADamagedCopyThatCannotBeReplacedIsOneError) {
  writeBytes(copy(), std::string(5000, 'x'));
  fs::remove(packaged());
  engine::log::Capture log;
  GameDatabase db;
  try {
    db.open(platform());
    FAIL() << "opened without a database";
  } catch (const DatabaseError& e) {
    EXPECT_THAT(e.what(), HasSubstr("damaged"));
    EXPECT_THAT(e.what(), HasSubstr(packaged().string()));
  }
  EXPECT_FALSE(db.isOpen());
  EXPECT_TRUE(log.lines().empty());
  // The next start, with the packaged file back, copies it.
  makeDatabase(packaged(), Content::Shipped);
  db.open(platform());
  EXPECT_EQ(db.scalar(sql::countAllLevels()), shippedLevels());
}

struct BrokenCopy {
  const char* name;
  // Receives both paths, though each cause below touches only one of them.
  void (*breakIt)(const fs::path& packaged, const fs::path& copy);
  const char* message;
};

// A first copy that fails leaves nothing behind, so the next start tries again.
class FailedFirstCopy : public PackagedDatabase, public ::testing::WithParamInterface<BrokenCopy> {};

TEST_P(FailedFirstCopy, LeavesNoFileAndIsRetriedAtTheNextStart) {
  GetParam().breakIt(packaged(), copy());
  {
    GameDatabase db;
    try {
      db.open(platform());
      FAIL() << "the copy did not fail";
    } catch (const DatabaseError& e) {
      EXPECT_THAT(e.what(), HasSubstr(copy().string()));
      EXPECT_THAT(e.what(), HasSubstr(GetParam().message));
    }
    EXPECT_FALSE(fs::exists(copy()));
  }
  // Repair what broke the copy, then start again.
  fs::remove_all(data::temporaryCopyPath(copy()));
  fs::remove(packaged());
  makeDatabase(packaged(), Content::Shipped);
  GameDatabase db;
  db.open(platform());
  EXPECT_EQ(db.scalar(sql::countAllLevels()), shippedLevels());
}

INSTANTIATE_TEST_SUITE_P(
    Causes, FailedFirstCopy,
    ::testing::Values(
        BrokenCopy{"PackagedFileMissing", [](const fs::path& p, const fs::path&) { fs::remove(p); }, "cannot be read"},
        BrokenCopy{"PackagedFileNotADatabase",
                   [](const fs::path& p, const fs::path&) { writeBytes(p, "<html>404</html>"); },
                   "is not an SQLite database"},
        BrokenCopy{"TemporaryNameTaken",
                   [](const fs::path&, const fs::path& c) { writeBytes(data::temporaryCopyPath(c) / "keep", "x"); },
                   "failed"}),
    [](const auto& c) { return std::string(c.param.name); });

// The editor and iOS read the packaged file where it is.
TEST(DatabaseLocation, DependsOnThePlatform) {
  using engine::PlatformKind;
  EXPECT_TRUE(GameDatabase::usesWritableCopy(PlatformKind::LinuxDesktop));
  EXPECT_TRUE(GameDatabase::usesWritableCopy(PlatformKind::Android));
  EXPECT_FALSE(GameDatabase::usesWritableCopy(PlatformKind::Editor));
  EXPECT_FALSE(GameDatabase::usesWritableCopy(PlatformKind::IOS));
  const engine::Platform desktop("/juego/assets", "/datos");
  // Of the two folders given to Platform, the second is the writable one. Only the path is
  // compared, so neither has to exist.
  EXPECT_EQ(GameDatabase::locate(desktop, "Mesarion.db"), fs::path("/datos/Mesarion.db"));
}

}  // namespace
}  // namespace mesarion::testing
