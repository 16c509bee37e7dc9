// The tables' side against the real server: the outbox written by the game's own
// writes, and two tables that play the same child offline and then agree.
#include <gtest/gtest.h>

#include <thread>

#include "data/GameDatabase.h"
#include "data/PlayerKeys.h"
#include "store/Settings.h"
#include "data/Profiles.h"
#include "data/Statements.h"
#include "school/SchoolFixture.h"
#include "school/table/SchoolSync.h"
#include "support/DataFiles.h"

namespace mesarion::testing {
namespace {

namespace fs = std::filesystem;

// A table: its data folder, and its link to the school (or to nowhere, when offline).
struct Table {
  TempDir data;
  std::string key;

  fs::path anaFile() const { return data::profileFolder(data.path(), "Ana") / "Mesarion.db"; }
  fs::path anaSettings() const { return data::profileFolder(data.path(), "Ana") / engine::Settings::kFileName; }

  // Coins as the game counts them: earned with a win, spent in the store.
  void coins(std::int32_t delta) const {
    engine::Settings settings(anaSettings());
    if (delta < 0) {
      ASSERT_GE(settings.get(data::keys::DineroUsuario), -delta);
    }
    settings.add(data::keys::DineroUsuario, delta);
  }
  std::int32_t balance() const { return engine::Settings(anaSettings()).get(data::keys::DineroUsuario); }

  bool sync(const std::string& url) {
    school::SchoolSync link({url, key}, data.path());
    const bool ok = link.runOnce();
    last = link.status();
    return ok;
  }

  school::SyncStatus last;
};

// A loopback port with nothing behind it: the school's network is down.
std::string nowhere() { return "http://127.0.0.1:" + std::to_string(freeUdpPort()); }

class TableSyncTest : public SchoolTest {
 protected:
  std::string url() const { return "http://127.0.0.1:" + std::to_string(server_->port()); }

  // What the game does when a child answers, wins a level and earns a badge, through its own routines.
  static void play(const fs::path& file, int answers, int level, int stars, int record, std::int32_t badge) {
    data::GameDatabase db;
    db.openFile(file);
    data::GameDatabase::Transaction t(db);
    for (int i = 0; i < answers; ++i) db.recordAnswer({"Ana", 1, level, "¿Cuántas manzanas?", 3, i % 2 == 0});
    db.update(data::sql::saveBestLevelResult(stars, record, level));
    db.update(data::sql::unlockLevel(level + 1));
    if (badge > 0) db.update(data::sql::grantBadge(badge));
    t.commit();
  }
};

TEST_F(TableSyncTest, TheOutboxIsWrittenWithTheResultOrNotAtAll) {
  TempDir folder;
  const fs::path file = folder / "Mesarion.db";
  makeDatabase(file, Content::Shipped);
  // No school: the game's file holds nothing more than before.
  play(file, 2, 1, 3, 40, 1);
  EXPECT_EQ(queryInt(file, "SELECT count(*) FROM Bandeja"), 0);

  {
    engine::sqlite::Connection db(file, engine::sqlite::OpenMode::ReadWrite);
    db.exec("INSERT INTO EscuelaAlumno (id, Alumno) VALUES (1, 7)");
  }
  play(file, 2, 2, 2, 10, 2);
  // Two answers, the level won, the next one opened, the badge.
  EXPECT_EQ(queryInt(file, "SELECT count(*) FROM Bandeja"), 5);
  EXPECT_EQ(queryText(file, "SELECT group_concat(Tipo) FROM (SELECT Tipo FROM Bandeja ORDER BY id)"),
            "respuesta,respuesta,nivel,nivel,medalla");
  EXPECT_EQ(queryText(file, "SELECT Datos FROM Bandeja WHERE Tipo = 'nivel' ORDER BY id LIMIT 1"),
            R"({"momento":")" +
                queryText(file,
                          "SELECT json_extract(Datos, '$.momento') FROM Bandeja WHERE "
                          "Tipo = 'nivel' ORDER BY id LIMIT 1") +
                R"(","actividad":1,"nivel":2,"estrellas":2,"record":10,"abierto":true})");

  // A result rolled back takes its outbox rows with it.
  {
    data::GameDatabase db;
    db.openFile(file);
    data::GameDatabase::Transaction t(db);
    db.recordAnswer({"Ana", 1, 3, "¿Y ahora?", 4, true});
  }
  EXPECT_EQ(queryInt(file, "SELECT count(*) FROM Respuestas"), 4);
  EXPECT_EQ(queryInt(file, "SELECT count(*) FROM Bandeja"), 5);
}

TEST_F(TableSyncTest, TwoTablesPlayOneChildOfflineThenAgreeWithNothingDoubled) {
  startServer();
  Table a;
  Table b;
  a.key = keyA_;
  b.key = keyB_;
  // Each table brings the class list: the child is a profile there, for "¿Quién juega?".
  for (Table* t : {&a, &b}) {
    ASSERT_TRUE(t->sync(url())) << t->last.problem;
    EXPECT_NE(data::listProfiles(t->data.path()), std::vector<std::string>{}) << "no profiles";
    EXPECT_TRUE(fs::exists(t->data / school::kRosterFile));
    // Ana plays here once, which makes her game file; the next pass makes the file hers.
    makeDatabase(t->anaFile(), Content::Shipped);
    ASSERT_TRUE(t->sync(url())) << t->last.problem;
    EXPECT_EQ(queryInt(t->anaFile(), "SELECT Alumno FROM EscuelaAlumno"), ana_);
  }
  const auto profiles = data::listProfiles(a.data.path());
  EXPECT_NE(std::find(profiles.begin(), profiles.end(), "Ana"), profiles.end());
  EXPECT_NE(std::find(profiles.begin(), profiles.end(), "Luis"), profiles.end());

  // The network is gone; both tables go on playing.
  play(a.anaFile(), 3, 1, 2, 50, 1);
  a.coins(150);
  play(b.anaFile(), 2, 1, 3, 20, 0);
  play(b.anaFile(), 1, 2, 1, 5, 2);
  b.coins(100);
  b.coins(-80);
  EXPECT_FALSE(a.sync(nowhere()));
  EXPECT_FALSE(b.sync(nowhere()));
  EXPECT_FALSE(a.last.problem.empty());
  EXPECT_GT(a.last.waiting, 0);
  EXPECT_GT(b.last.waiting, 0);

  // Back: each sends what it has, and the first learns what the second did.
  for (Table* t : {&a, &b, &a}) ASSERT_TRUE(t->sync(url())) << t->last.problem;
  EXPECT_EQ(a.last.waiting, 0);
  EXPECT_EQ(b.last.waiting, 0);
  EXPECT_EQ(count("respuestas"), 6);
  const long long records = count("registros");
  // More passes send nothing more.
  for (Table* t : {&a, &b}) ASSERT_TRUE(t->sync(url()));
  EXPECT_EQ(count("registros"), records);
  EXPECT_EQ(count("respuestas"), 6);

  for (Table* t : {&a, &b}) {
    SCOPED_TRACE(t == &a ? "table A" : "table B");
    const fs::path f = t->anaFile();
    EXPECT_EQ(queryInt(f, "SELECT Estrellas FROM Niveles WHERE Nivel = 1"), 3);
    EXPECT_EQ(queryInt(f, "SELECT Record FROM Niveles WHERE Nivel = 1"), 50);
    EXPECT_EQ(queryInt(f, "SELECT Estrellas FROM Niveles WHERE Nivel = 2"), 1);
    EXPECT_NE(queryInt(f, "SELECT Estado FROM Niveles WHERE Nivel = 3"), 0);
    EXPECT_EQ(queryText(f, "SELECT group_concat(id) FROM (SELECT id FROM RewardsUser WHERE Estado = 1 ORDER BY id)"),
              "1,2");
    // What came from the other table is no news to send back.
    EXPECT_EQ(queryInt(f, "SELECT count(*) FROM Bandeja WHERE Enviado = 0"), 0);
    // The coins of both tables: 150 earned at one, 100 earned and 80 spent at the other.
    EXPECT_EQ(t->balance(), 170);
  }
  EXPECT_EQ(db_->exec("SELECT sum(cantidad), count(*) FROM monedas").text(0, 0), "170");
  // The server's view is the same: the best of both tables.
  EXPECT_EQ(db_->exec("SELECT max(estrellas), max(record) FROM niveles WHERE nivel = 1").text(0, 0), "3");
  EXPECT_EQ(db_->exec("SELECT count(DISTINCT nombre) FROM logros WHERE tipo = 'medalla'").integer(0, 0), 2);
}

// A child's file made anew at a table (a new disk, a profile deleted) numbers its
// records after the last the server has from there, so they are not taken for repeats.
TEST_F(TableSyncTest, AFileMadeAnewGoesOnFromTheServersLastNumber) {
  startServer();
  Table a;
  a.key = keyA_;
  ASSERT_TRUE(a.sync(url()));
  makeDatabase(a.anaFile(), Content::Shipped);
  ASSERT_TRUE(a.sync(url()));
  play(a.anaFile(), 4, 1, 1, 10, 0);
  ASSERT_TRUE(a.sync(url()));
  EXPECT_EQ(count("respuestas"), 4);

  fs::remove(a.anaFile());
  makeDatabase(a.anaFile(), Content::Shipped);
  ASSERT_TRUE(a.sync(url()));
  play(a.anaFile(), 2, 1, 1, 10, 0);
  ASSERT_TRUE(a.sync(url())) << a.last.problem;
  EXPECT_EQ(count("respuestas"), 6);
  EXPECT_EQ(a.last.waiting, 0);
}

// The game's own thread: it reaches the server with no one waiting on it, and ends when asked
// whether the server answers or not.
TEST_F(TableSyncTest, TheThreadSyncsOnItsOwnAndStopsWhenAsked) {
  startServer();
  Table a;
  {
    school::SchoolSyncThread thread({url(), keyA_}, a.data.path());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!thread.status().lastSync && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(thread.status().lastSync) << thread.status().problem;
  }
  EXPECT_TRUE(fs::exists(a.data / school::kRosterFile));
  Table b;
  school::SchoolSyncThread offline({nowhere(), keyB_}, b.data.path());
  offline.nudge();
  offline.stop();
  EXPECT_FALSE(offline.status().lastSync);
}

// A morning's play with the network gone is more than one batch; all of it arrives once.
TEST_F(TableSyncTest, AMorningOfflineArrivesWholeInSeveralBatches) {
  startServer();
  Table a;
  a.key = keyA_;
  ASSERT_TRUE(a.sync(url()));
  makeDatabase(a.anaFile(), Content::Shipped);
  const std::int64_t openAtFirst = queryInt(a.anaFile(), "SELECT count(*) FROM Niveles WHERE Estado <> 0");
  ASSERT_TRUE(a.sync(url()));
  for (int round = 0; round < 7; ++round) play(a.anaFile(), 100, 1 + round, 2, 10 * round, 0);
  EXPECT_FALSE(a.sync(nowhere()));
  EXPECT_EQ(a.last.waiting, 7 * 102);
  ASSERT_TRUE(a.sync(url())) << a.last.problem;
  EXPECT_EQ(count("respuestas"), 700);
  // With the levels open before any play (each activity's first) that the file brought
  // when it became Ana's.
  EXPECT_EQ(count("registros"), openAtFirst + 7 * 102);
  EXPECT_EQ(a.last.waiting, 0);
}

// What comes from the network is checked before it reaches a child's file: a name that
// is no profile name makes no folder, and a level no game could have is left out.
TEST(TableSyncFromABadServer, ItsAnswersNeverReachTheFilesUnchecked) {
  const json roster = json::parse(R"({"mesa": "aula", "clases": [{"nombre": "1A", "alumnos": [
      {"id": 5, "nombre": "Ana", "otras_mesas": {"monedas": 0, "medallas": [7, "Buen ritmo"], "avatares": {},
        "niveles": [{"actividad": 1, "nivel": 1, "estrellas": 9, "record": 5, "abierto": true},
                    {"actividad": 1, "nivel": 2, "estrellas": 2, "record": -4, "abierto": true},
                    {"actividad": 1, "nivel": "3", "estrellas": 2, "record": 4, "abierto": true},
                    {"actividad": 1, "nivel": 4, "estrellas": 1, "record": 40, "abierto": true}]}},
      {"id": 6, "nombre": "../../fuera"},
      {"id": "7", "nombre": "Sin número"},
      {"id": 8}]}]})");
  httplib::Server fake;
  fake.Get("/api/v1/lista", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(roster.dump(), "application/json");
  });
  fake.Get(R"(/api/v1/mesas/.*)", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"ultima_secuencia": 0})", "application/json");
  });
  fake.Post("/api/v1/lotes", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"guardados": 0})", "application/json");
  });
  const int port = fake.bind_to_any_port("127.0.0.1");
  // Bound and listening already: a request waits in the queue until the loop runs.
  std::jthread serving([&] { fake.listen_after_bind(); });

  TempDir data;
  const fs::path ana = data::profileFolder(data.path(), "Ana") / "Mesarion.db";
  makeDatabase(ana, Content::Shipped);
  school::SchoolSync link({"http://127.0.0.1:" + std::to_string(port), "mesa-x"}, data.path());
  EXPECT_TRUE(link.runOnce()) << link.status().problem;
  fake.stop();
  EXPECT_EQ(queryInt(ana, "SELECT Estrellas FROM Niveles WHERE Nivel = 1"), 0);
  EXPECT_EQ(queryInt(ana, "SELECT Estrellas FROM Niveles WHERE Nivel = 2"), 0);
  EXPECT_EQ(queryInt(ana, "SELECT Estrellas FROM Niveles WHERE Nivel = 3"), 0);
  EXPECT_EQ(queryInt(ana, "SELECT Estrellas FROM Niveles WHERE Nivel = 4"), 1);
  EXPECT_EQ(queryInt(ana, "SELECT max(Estrellas) FROM Niveles"), 1);
  EXPECT_EQ(queryInt(ana, "SELECT count(*) FROM RewardsUser WHERE Estado = 1"), 1);
  EXPECT_FALSE(fs::exists(data.path().parent_path() / "fuera"));
  EXPECT_EQ(data::listProfiles(data.path()), std::vector<std::string>{"Ana"});
}

// Two purchases made offline at two tables with the same coins: the ledger goes below
// zero, both tables show 0, and what the child earns next fills the hole first.
TEST_F(TableSyncTest, CoinsSpentTwiceOfflineShowZeroAndAreEarnedBack) {
  startServer();
  Table a;
  Table b;
  a.key = keyA_;
  b.key = keyB_;
  for (Table* t : {&a, &b}) {
    ASSERT_TRUE(t->sync(url()));
    makeDatabase(t->anaFile(), Content::Shipped);
  }
  a.coins(100);
  for (Table* t : {&a, &b, &a}) ASSERT_TRUE(t->sync(url())) << t->last.problem;
  ASSERT_EQ(b.balance(), 100);
  a.coins(-100);
  b.coins(-100);
  for (Table* t : {&a, &b, &a, &b}) ASSERT_TRUE(t->sync(url())) << t->last.problem;
  EXPECT_EQ(a.balance(), 0);
  EXPECT_EQ(b.balance(), 0);
  EXPECT_EQ(db_->exec("SELECT sum(cantidad) FROM monedas").integer(0, 0), -100);
  // A purchase is never undone: the two stay in the ledger, and the next earnings pay them.
  a.coins(30);
  for (Table* t : {&a, &b}) ASSERT_TRUE(t->sync(url()));
  EXPECT_EQ(a.balance(), 0);
  EXPECT_EQ(b.balance(), 0);
  a.coins(80);
  for (Table* t : {&a, &b, &a}) ASSERT_TRUE(t->sync(url()));
  EXPECT_EQ(a.balance(), 10);
  EXPECT_EQ(b.balance(), 10);
  EXPECT_EQ(db_->exec("SELECT sum(cantidad) FROM monedas").integer(0, 0), 10);
  // Nothing waits and nothing more is sent.
  const long long records = count("registros");
  for (Table* t : {&a, &b}) ASSERT_TRUE(t->sync(url()));
  EXPECT_EQ(count("registros"), records);
}

// The avatar in use is the one chosen last, at whichever table; one bought at a table is
// the child's at every table.
TEST_F(TableSyncTest, TheAvatarInUseIsTheOneChosenLast) {
  startServer();
  Table a;
  Table b;
  a.key = keyA_;
  b.key = keyB_;
  for (Table* t : {&a, &b}) {
    ASSERT_TRUE(t->sync(url()));
    makeDatabase(t->anaFile(), Content::Shipped);
    ASSERT_TRUE(t->sync(url()));
  }
  const auto buyAndUse = [](const Table& t, std::int32_t product) {
    data::GameDatabase db;
    db.openFile(t.anaFile());
    db.update(data::sql::buyProduct(product));
    engine::Settings(t.anaSettings()).set(data::keys::idAvatar, product - 1);
  };
  const auto inUse = [](const Table& t) { return engine::Settings(t.anaSettings()).get(data::keys::idAvatar); };
  buyAndUse(a, 2);
  for (Table* t : {&a, &b}) ASSERT_TRUE(t->sync(url())) << t->last.problem;
  EXPECT_EQ(queryInt(b.anaFile(), "SELECT EstadoProducto FROM ProductosTienda WHERE id = 2"), 1);
  EXPECT_EQ(inUse(b), 1);
  buyAndUse(b, 3);
  for (Table* t : {&b, &a}) ASSERT_TRUE(t->sync(url())) << t->last.problem;
  EXPECT_EQ(inUse(a), 2);
  EXPECT_EQ(inUse(b), 2);
  // Back to the first at table A: table B follows, and nothing more is sent after.
  engine::Settings(a.anaSettings()).set(data::keys::idAvatar, 1);
  for (Table* t : {&a, &b}) ASSERT_TRUE(t->sync(url()));
  EXPECT_EQ(inUse(b), 1);
  const long long records = count("registros");
  for (Table* t : {&a, &b}) ASSERT_TRUE(t->sync(url()));
  EXPECT_EQ(count("registros"), records);
  EXPECT_EQ(db_->exec("SELECT count(*) FROM logros WHERE tipo = 'avatar_en_uso'").integer(0, 0), 3);
}

// Two children of one name in two classes are two profiles, each named with the class.
TEST_F(TableSyncTest, ChildrenOfOneNameInTwoClassesAreToldApart) {
  school::admin::importChildren(*db_, "Clase,Nombre\n2B,Ana\n2B,principal\n");
  startServer();
  Table a;
  a.key = keyA_;
  ASSERT_TRUE(a.sync(url())) << a.last.problem;
  const std::vector<std::string> expected{"Ana (1A)", "Ana (2B)", "Luis", "principal (2B)"};
  EXPECT_EQ(data::listProfiles(a.data.path()), expected);
}

TEST_F(TableSyncTest, TheStatusIsKeptForTheTeacher) {
  Table a;
  a.key = keyA_;
  EXPECT_FALSE(school::readStatusFile(a.data.path()));
  EXPECT_FALSE(a.sync(nowhere()));
  auto offline = school::readStatusFile(a.data.path());
  ASSERT_TRUE(offline);
  EXPECT_FALSE(offline->lastSync);
  EXPECT_NE(school::describeStatus(*offline, std::chrono::system_clock::now()).find("sin sincronizar"),
            std::string::npos);
  startServer();
  a.key = "mesa-" + std::string(64, '0');
  EXPECT_FALSE(a.sync(url()));
  EXPECT_NE(a.last.problem.find("clave"), std::string::npos) << a.last.problem;
  a.key = keyA_;
  ASSERT_TRUE(a.sync(url()));
  const auto online = school::readStatusFile(a.data.path());
  ASSERT_TRUE(online);
  ASSERT_TRUE(online->lastSync);
  const std::string text = school::describeStatus(*online, *online->lastSync + std::chrono::minutes(3));
  EXPECT_NE(text.find("hace 3 min"), std::string::npos) << text;
  EXPECT_NE(text.find("0 registros por enviar"), std::string::npos) << text;
  // The key is no part of what is kept for anyone to read.
  EXPECT_EQ(readText(a.data / school::kStatusFile).find(keyA_), std::string::npos);
}

}  // namespace
}  // namespace mesarion::testing
