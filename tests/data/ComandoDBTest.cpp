#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "data/ComandoDB.h"
#include "data/DatabaseError.h"
#include "data/Statements.h"
#include "common/Log.h"
#include "engine/ScriptRegistry.h"
#include "support/EngineFixture.h"
#include "support/DataFiles.h"

namespace mesarion::testing {
namespace {

namespace fs = std::filesystem;
using data::ComandoDB;
using engine::LogLevel;
using ::testing::HasSubstr;

// Queries in its own start, as the level map and the store do; counts its frames.
class LevelCounter : public engine::Script {
 public:
  // When the query throws, the assignment does not happen and levels keeps its -1, which is how
  // the tests tell a failed start from a count.
  void start() override { levels = ComandoDB::current().scalar(query); }
  void update(float) override { ++updates; }

  std::string query = data::sql::countAllLevels();
  int levels = -1;
  int updates = 0;
};
// Registering the type and its query field lets the scene texts create it by name and replace the
// query.
MESARION_SCRIPT(LevelCounter, field("query", &LevelCounter::query));

// The database script is listed first here, yet the counter relies on the connection being open by
// the time its own start runs.
constexpr const char* kDataScene = R"({ "name": "datos", "objects": [
  { "name": "Datos", "scripts": [ { "type": "ComandoDB" } ] },
  { "name": "Mapa", "scripts": [ { "type": "LevelCounter" } ] } ] })";
constexpr const char* kTwoDatabases = R"({ "name": "dos", "objects": [
  { "name": "A", "scripts": [ { "type": "ComandoDB" } ] },
  { "name": "B", "scripts": [ { "type": "ComandoDB" } ] } ] })";
constexpr const char* kFailingQuery = R"({ "name": "falla", "objects": [
  { "name": "Datos", "scripts": [ { "type": "ComandoDB" } ] },
  { "name": "Mapa", "scripts": [ { "type": "LevelCounter", "fields": { "query": "select * from Nada" } } ] } ] })";
constexpr const char* kNoDatabase = R"({ "name": "sin datos", "objects": [
  { "name": "Mapa", "scripts": [ { "type": "LevelCounter" } ] } ] })";

class ComandoDBScene : public ::testing::Test {
 protected:
  // The order of this list gives the indexes for loadSceneNow: 0 data, 1 two databases, 2 failing
  // query, 3 no database. The packaged file is made before any test loads a scene.
  ComandoDBScene() : f({kDataScene, kTwoDatabases, kFailingQuery, kNoDatabase}) {
    makeDatabase(packaged(), Content::Shipped);
  }
  fs::path packaged() const { return f.assets / "db/Mesarion.db"; }
  fs::path copy() const { return f.data / "Mesarion.db"; }
  // Looks in the scene now loaded, so it needs one with a LevelCounter and must be called again
  // after each load.
  LevelCounter& counter() { return *f.scene().findScript<LevelCounter>(); }

  EngineFixture f;
};

TEST_F(ComandoDBScene, OpensTheCopyBeforeOtherScriptsStart) {
  f.engine->loadSceneNow(0);
  ASSERT_NE(ComandoDB::instance, nullptr);
  EXPECT_EQ(ComandoDB::instance->rutaDB(), copy());
  EXPECT_TRUE(fs::exists(copy()));
  EXPECT_EQ(counter().levels, shippedLevels());
}

TEST_F(ComandoDBScene, ProgressWrittenInOneRunIsThereInTheNext) {
  f.engine->loadSceneNow(0);
  // The arguments are stars, points and level: the query below finds 2 stars at level 1.
  ComandoDB::current().update(data::sql::saveLevelResult(2, 100, 1));
  f.makeEngine();  // a new run of the game on the same folders
  f.engine->loadSceneNow(0);
  EXPECT_EQ(ComandoDB::current().scalar("SELECT Estrellas FROM Niveles WHERE Nivel = 1"), 2);
}

TEST_F(ComandoDBScene, ANewInstanceClosesTheConnectionItReplaces) {
  f.engine->loadSceneNow(1);
  auto* a = f.scene().find("A")->getComponent<ComandoDB>();
  auto* b = f.scene().find("B")->getComponent<ComandoDB>();
  EXPECT_EQ(ComandoDB::instance, b);
  EXPECT_FALSE(a->database().isOpen());
  EXPECT_TRUE(b->database().isOpen());

  // The scene that ends takes its instance along; the next one opens its own.
  f.engine->loadSceneNow(0);
  EXPECT_NE(ComandoDB::instance, nullptr);
  EXPECT_EQ(counter().levels, shippedLevels());
  f.engine->loadSceneNow(3);
  EXPECT_EQ(ComandoDB::instance, nullptr);
}

TEST_F(ComandoDBScene, AFailingStatementEndsOnlyItsHandlerWithOneError) {
  engine::log::Capture log;
  f.engine->loadSceneNow(2);
  f.frames(2);
  std::size_t errors = 0;
  for (const auto& line : log.lines()) {
    if (line.level != LogLevel::Error) continue;
    ++errors;
    EXPECT_THAT(line.text, HasSubstr(copy().string()));
    EXPECT_THAT(line.text, HasSubstr("\"select * from Nada\""));
  }
  // One error for one failed start: the two frames that follow must not add more.
  EXPECT_EQ(errors, 1U);
  EXPECT_EQ(counter().levels, -1);
  // Only start was given up; the script stays alive and gets its update in both frames.
  EXPECT_EQ(counter().updates, 2);
}

TEST_F(ComandoDBScene, ADamagedCopyIsReplacedAndTheSceneRuns) {
  writeBytes(copy(), std::string(8192, '\x01'));
  engine::log::Capture log;
  f.engine->loadSceneNow(0);
  std::size_t errors = 0;
  for (const auto& line : log.lines()) errors += line.level == LogLevel::Error ? 1 : 0;
  EXPECT_EQ(errors, 1U);
  EXPECT_TRUE(log.contains(LogLevel::Error, "damaged"));
  EXPECT_EQ(counter().levels, shippedLevels());
}

TEST_F(ComandoDBScene, AQueryWithoutADatabaseEndsItsHandlerClearly) {
  engine::log::Capture log;
  f.engine->loadSceneNow(3);
  EXPECT_TRUE(log.contains(LogLevel::Error, "No database is open"));
  EXPECT_EQ(counter().levels, -1);
  // Outside a script's handler nothing catches the error, so the caller gets the exception itself.
  EXPECT_THROW(ComandoDB::current(), data::DatabaseError);
}

TEST_F(ComandoDBScene, AFailedFirstCopyIsRetriedAtTheNextStart) {
  fs::remove(packaged());
  engine::log::Capture log;
  f.engine->loadSceneNow(0);
  EXPECT_TRUE(log.contains(LogLevel::Error, "cannot be read"));
  EXPECT_FALSE(fs::exists(copy()));
  EXPECT_EQ(counter().levels, -1);

  makeDatabase(packaged(), Content::Shipped);
  f.engine->loadSceneNow(0);
  EXPECT_EQ(counter().levels, shippedLevels());
}

}  // namespace
}  // namespace mesarion::testing
