// The game killed with SIGKILL at random moments while it plays as fast as it
// can: after every kill both files must be sound and hold every value the game
// had reported as saved. The player keeps one data folder across all kills, so
// each start also recovers what the kill before it left; the game database is
// removed now and then, so that the first-use copy is killed too.
//
// MESARION_CRASH_KILLS sets the number of kills (200 unless set);
// MESARION_CRASH_SEED replays the kill moments of an earlier run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "data/DatabaseError.h"
#include "data/GameDatabase.h"
#include "data/PlayerKeys.h"
#include "data/Statements.h"
#include "store/Settings.h"
#include "store/Sqlite.h"
#include "support/DataFiles.h"
#include "support/TempDir.h"

namespace mesarion::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kDefaultKills = 200;
// How many evaluations a run reaches before the kill is timed: 0 puts most kills
// into start-up (opening, recovering, the first scene), the others into play.
constexpr int kMostEvaluationsBeforeKill = 3;
// A correct answer earns at most this much; one evaluation can be in flight when
// the kill comes, so the money on disk is the last reported value or that plus at most this.
constexpr int kMostMoneyPerAnswer = 150;
// numeroActividades counts to 3, then 4 marks the third-answer badge.
constexpr int kMostActs = 4;
// Every so many kills the game database is removed, as a reinstall would, so
// that first-use copies are killed too and levels are won for the first time again.
constexpr int kKillsBetweenReinstalls = 20;
// Generous: a run that shows no progress in this time is stuck (sanitizer builds are slow).
constexpr auto kProgressTimeout = 60s;

unsigned long fromEnvironment(const char* name, unsigned long fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtoul(text, nullptr, 10) : fallback;
}

struct Evaluation {
  int level = 0;
  int right = 0;
  int stars = 0;
  int money = 0;
  int acts = 0;
  int badges = 0;
};

std::optional<Evaluation> parseEvaluation(const std::string& line) {
  Evaluation e;
  if (std::sscanf(line.c_str(), "eval level=%d right=%d stars=%d money=%d acts=%d badges=%d", &e.level, &e.right,
                  &e.stars, &e.money, &e.acts, &e.badges) != 6) {
    return std::nullopt;
  }
  return e;
}

// What must survive: the least the files may hold.
struct Saved {
  int money = 0;
  int acts = 0;
  int badges = 0;
  std::set<int> wonLevels;

  void add(const Evaluation& e) {
    money = std::max(money, e.money);
    acts = std::max(acts, e.acts);
    badges |= e.badges;
    if (e.right != 0) wonLevels.insert(e.level);
  }
};

std::string integrityOf(const fs::path& file) {
  // Read-write, so that a journal the kill left behind is rolled back first, as the game's next start would.
  engine::sqlite::Connection db(file, engine::sqlite::OpenMode::ReadWrite);
  auto check = db.prepare("PRAGMA integrity_check");
  std::string verdict;
  while (check.step()) verdict += (verdict.empty() ? "" : "; ") + check.getString(0);
  return verdict;
}

std::vector<std::string> setAside(const fs::path& data) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(data)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".damaged-") != std::string::npos) names.push_back(name);
  }
  return names;
}

struct Mean {
  double value;
  int count = 0;
  void add(double sample) { value += (sample - value) / ++count; }
};

class CrashSafety : public ::testing::Test {
 protected:
  // Checks the files after a kill against what was reported, then takes what is
  // on disk as the new least state (a value seen saved after a kill must stay too).
  void checkFiles(int kill, Saved& saved) {
    SCOPED_TRACE("after kill " + std::to_string(kill) + " of seed " + std::to_string(seed));
    EXPECT_TRUE(setAside(data.path()).empty()) << "a file was set aside as damaged: " << setAside(data.path())[0];

    const fs::path db = data / "Mesarion.db";
    if (!fs::exists(db)) {
      // Killed before the first copy was made.
      ASSERT_TRUE(saved.wonLevels.empty() && saved.badges == 0) << "Mesarion.db is gone";
    } else {
      ASSERT_EQ(integrityOf(db), "ok");
      for (const int level : saved.wonLevels) {
        const auto stars = queryInt(db, "SELECT Estrellas FROM Niveles WHERE Nivel = " + std::to_string(level));
        EXPECT_TRUE(stars >= 1 && stars <= 3) << "level " << level << " has " << stars << " stars";
        EXPECT_EQ(queryInt(db, "SELECT Estado FROM Niveles WHERE Nivel = " + std::to_string(level)), 1)
            << "won level " << level << " is locked";
        const auto next = queryInt(db, "SELECT Estado FROM Niveles WHERE Nivel = " + std::to_string(level + 1));
        EXPECT_TRUE(next == 1 || next == -1) << "the level after won level " << level << " is locked";
      }
      const auto badges = queryInt(db, "SELECT coalesce(sum(1 << id), 0) FROM RewardsUser WHERE Estado = 1");
      EXPECT_EQ(badges & saved.badges, saved.badges) << "an earned badge was lost";
      saved.badges = static_cast<int>(badges);
      engine::sqlite::Connection connection(db, engine::sqlite::OpenMode::ReadOnly);
      auto won = connection.prepare("SELECT Nivel FROM Niveles WHERE Estrellas >= 1");
      while (won.step()) saved.wonLevels.insert(won.getInt32(0));
    }

    const fs::path settingsFile = data / engine::Settings::kFileName;
    if (fs::exists(settingsFile)) {
      ASSERT_EQ(integrityOf(settingsFile), "ok");
    }
    engine::Settings settings(settingsFile);
    EXPECT_TRUE(setAside(data.path()).empty()) << "the settings did not reopen as they were";
    const int money = settings.get(data::keys::DineroUsuario);
    EXPECT_GE(money, saved.money) << "money was lost";
    EXPECT_LE(money, saved.money + kMostMoneyPerAnswer) << "money grew by more than one answer";
    EXPECT_EQ(money % 50, 0) << "money " << money << " is not a sum of answers";
    const int acts = settings.get(data::keys::numeroActividades);
    EXPECT_GE(acts, saved.acts) << "evaluations were lost";
    EXPECT_LE(acts, kMostActs);
    saved.money = money;
    saved.acts = acts;
  }

  std::string childErrors() const { return readBytes(logs / "player.err"); }

  TempDir data;
  TempDir logs;
  unsigned seed = static_cast<unsigned>(fromEnvironment("MESARION_CRASH_SEED", std::random_device{}()));
};

TEST_F(CrashSafety, EveryReportedValueSurvivesAKillAtAnyMoment) {
  const int kills = static_cast<int>(fromEnvironment("MESARION_CRASH_KILLS", kDefaultKills));
  std::cout << "seed " << seed << " (MESARION_CRASH_SEED replays these kill moments)\n";
  std::mt19937 rng(seed);
  Saved saved;
  int evaluations = 0;
  int wins = 0;
  int killedInStartUp = 0;
  int killedInTransaction = 0;
  // Mean times so far, from the start to "ready" and between reports: a kill
  // falls anywhere within about one of them.
  Mean startUp{0.05};
  Mean interval{0.02};

  for (int kill = 1; kill <= kills; ++kill) {
    const int waitFor = static_cast<int>(rng() % (kMostEvaluationsBeforeKill + 1));
    const double window = 1.5 * (waitFor == 0 ? startUp.value : interval.value);
    const auto delay = std::chrono::duration<double>(std::uniform_real_distribution<double>(0.0, window)(rng));
    const auto started = Clock::now();
    ChildProcess child({HARDENING_PLAYER, MESARION_BUILD_ASSETS, data.path().string(), std::to_string(rng())},
                       logs / "player.out", logs / "player.err", true);
    int seen = 0;
    bool ready = false;
    auto last = Clock::now();
    const auto take = [&](const std::string& line) {
      const auto now = Clock::now();
      if (line == "ready") {
        ready = true;
        startUp.add(std::chrono::duration<double>(now - started).count());
      } else if (auto e = parseEvaluation(line)) {
        if (seen > 0) interval.add(std::chrono::duration<double>(now - last).count());
        last = now;
        saved.add(*e);
        ++seen;
        ++evaluations;
        wins += e->right;
      } else {
        ADD_FAILURE() << "the player reported: " << line << "\n" << childErrors();
      }
    };
    while (seen < waitFor) {
      const auto line = child.readLine(Clock::now() + kProgressTimeout);
      if (!line) break;
      take(*line);
    }
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(seen, waitFor) << "the player made no progress before kill " << kill << "\n" << childErrors();
    std::this_thread::sleep_for(delay);
    child.kill();
    const auto status = child.wait(kProgressTimeout);
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL)
        << "the player ended by itself before kill " << kill << ": " << describeStatus(*status) << "\n"
        << childErrors();
    // Whatever reached the pipe before the kill was saved before it was written.
    while (auto line = child.readLine(Clock::now() + kProgressTimeout)) take(*line);
    ASSERT_FALSE(HasFailure());
    if (!ready) ++killedInStartUp;
    // A journal left behind: the kill came inside a write to the game database.
    if (fs::exists(data / "Mesarion.db-journal")) ++killedInTransaction;

    checkFiles(kill, saved);
    if (HasFailure()) return;
    if (kill % kKillsBetweenReinstalls == 0) {
      fs::remove(data / "Mesarion.db");
      saved.wonLevels.clear();
      saved.badges = 0;
    }
  }

  std::cout << kills << " kills (" << killedInStartUp << " during start-up, " << killedInTransaction
            << " inside a write to Mesarion.db), " << evaluations << " evaluations reported (" << wins
            << " right), money " << saved.money << ", nothing lost\n";
  RecordProperty("kills", kills);
  RecordProperty("evaluations", evaluations);
  RecordProperty("killedInStartUp", killedInStartUp);
  RecordProperty("killedInTransaction", killedInTransaction);
  EXPECT_GT(evaluations, 0);
}

// Two games at once on one data folder (the game itself refuses a second one;
// these players share the stores directly): every coin either earns is in the
// file at the end, since money is added in the file, never read and written back.
TEST(TwoGamesAtOnce, NoCoinIsLostOverFiftyRounds) {
  constexpr int kRounds = 50;
  TempDir data;
  TempDir logs;
  // A folder a first run has made: the first copy of the database is one game's alone.
  // That run also made the settings file: two programs switching a new file's journal
  // at the same instant find it locked, which the game's folder lock rules out.
  fs::copy_file(fs::path(MESARION_BUILD_ASSETS) / "db" / "Mesarion.db", data / "Mesarion.db");
  { engine::Settings made(data / engine::Settings::kFileName); }
  std::vector<std::unique_ptr<ChildProcess>> players;
  for (int p = 0; p < 2; ++p) {
    players.push_back(std::make_unique<ChildProcess>(
        std::vector<std::string>{HARDENING_PLAYER, MESARION_BUILD_ASSETS, data.path().string(),
                                 std::to_string(1000 + p), std::to_string(kRounds)},
        logs / ("player" + std::to_string(p) + ".out"), logs / ("player" + std::to_string(p) + ".err"), true));
  }
  long earned = 0;
  int evaluations = 0;
  for (int p = 0; p < 2; ++p) {
    ChildProcess& player = *players[static_cast<std::size_t>(p)];
    bool done = false;
    while (auto line = player.readLine(Clock::now() + kProgressTimeout)) {
      if (*line == "done") {
        done = true;
        break;
      }
      if (*line == "ready") continue;
      int score = -1;
      const auto at = line->find(" score=");
      if (parseEvaluation(*line) && at != std::string::npos) score = std::atoi(line->c_str() + at + 7);
      ASSERT_GE(score, 0) << "player " << p << " reported: " << *line;
      earned += score;
      ++evaluations;
    }
    ASSERT_TRUE(done) << "player " << p << " did not finish its rounds\n"
                      << readBytes(logs / ("player" + std::to_string(p) + ".err"));
    const auto status = player.wait(kProgressTimeout);
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  }
  EXPECT_EQ(evaluations, 2 * kRounds);
  EXPECT_GT(earned, 0);
  engine::Settings settings(data / engine::Settings::kFileName);
  EXPECT_EQ(settings.get(data::keys::DineroUsuario), earned) << "coins were lost between the two games";
}

// A won level's stars and the next level's unlock go into the file together: a
// kill between the two updates would otherwise leave the next level locked.
TEST(SavedTogether, AnUpdateThatFailsTakesTheOthersOfItsTransactionBack) {
  TempDir dir;
  const fs::path file = dir / "Mesarion.db";
  makeDatabase(file, Content::Shipped);
  data::GameDatabase db;
  db.openFile(file);
  const auto stars = [&] { return queryInt(file, "SELECT Estrellas FROM Niveles WHERE Nivel = 1"); };
  const auto next = [&] { return queryInt(file, "SELECT Estado FROM Niveles WHERE Nivel = 2"); };
  {
    data::GameDatabase::Transaction saved(db);
    db.update(data::sql::saveLevelResult(3, 150, 1));
    EXPECT_THROW(db.update("update Nada SET Estado = 1"), data::DatabaseError);
  }
  EXPECT_EQ(stars(), 0);
  {
    data::GameDatabase::Transaction saved(db);
    db.update(data::sql::saveLevelResult(3, 150, 1));
    db.update(data::sql::unlockLevel(2));
    EXPECT_EQ(stars(), 0) << "seen by another connection before the commit";
    saved.commit();
  }
  EXPECT_EQ(stars(), 3);
  EXPECT_EQ(next(), 1);
}

}  // namespace
}  // namespace mesarion::testing
