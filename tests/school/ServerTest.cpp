// The server as a program: its schema steps, its refusal of a newer database,
// what it says when it starts, and a server killed in the middle of a batch.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <optional>
#include <thread>

#include "school/SchoolFixture.h"

namespace mesarion::testing {
namespace {

using ServerTest = SchoolTest;

TEST_F(ServerTest, TheSchemaIsBuiltOnceAndItsVersionKept) {
  EXPECT_EQ(school::databaseVersion(*db_), school::schemaVersion());
  // Again on the same database (a second server starting) changes nothing.
  school::migrate(*db_);
  EXPECT_EQ(school::databaseVersion(*db_), school::schemaVersion());
  EXPECT_EQ(count("esquema"), 1);
  EXPECT_EQ(count("mesas"), 2);
}

TEST_F(ServerTest, ADatabaseFromANewerServerIsRefusedAndLeftAlone) {
  db_->exec("UPDATE esquema SET version = $1", {std::to_string(school::schemaVersion() + 1)});
  const CommandRun run = runSchoolCommand({"servir", "--db", uri_, "--escuchar", "127.0.0.1:0"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("versión más nueva"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find("sirviendo"), std::string::npos) << run.out;
  EXPECT_EQ(school::databaseVersion(*db_), school::schemaVersion() + 1);
  // The administrator's commands refuse it too.
  const CommandRun enrol = runSchoolCommand({"mesa", "mesa-c", "--db", uri_});
  EXPECT_EQ(enrol.status, 1);
  EXPECT_TRUE(enrol.out.empty());
  EXPECT_EQ(count("mesas"), 2);
}

TEST_F(ServerTest, ItServesTheLoginPageAndItsHealthAndSaysItIsPlainHttp) {
  startServer();
  EXPECT_NE(server_->output().find("HTTP sin cifrar"), std::string::npos) << server_->output();
  auto page = client().Get("/entrar");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("<html lang=\"es\">"), std::string::npos);
  auto health = client().Get("/salud");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  EXPECT_EQ(json::parse(health->body)["esquema"], school::schemaVersion());
  auto missing = client().Get("/nada");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

// A self-signed certificate and its key, written as PEM files, for a server of the tests.
void writeCertificate(const std::filesystem::path& certificate, const std::filesystem::path& key) {
  EVP_PKEY* pkey = EVP_RSA_gen(2048);
  X509* x509 = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(x509), 1);
  X509_gmtime_adj(X509_getm_notBefore(x509), 0);
  X509_gmtime_adj(X509_getm_notAfter(x509), 3600);
  X509_set_pubkey(x509, pkey);
  X509_NAME* name = X509_get_subject_name(x509);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(x509, name);
  X509_sign(x509, pkey, EVP_sha256());
  FILE* c = std::fopen(certificate.c_str(), "wb");
  PEM_write_X509(c, x509);
  std::fclose(c);
  FILE* k = std::fopen(key.c_str(), "wb");
  PEM_write_PrivateKey(k, pkey, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(k);
  X509_free(x509);
  EVP_PKEY_free(pkey);
}

TEST_F(ServerTest, WithACertificateItServesHttpsOnly) {
  TempDir dir;
  writeCertificate(dir / "cert.pem", dir / "key.pem");
  TempDir logs;
  ChildProcess server({MESARION_SCHOOL_PROGRAM, "servir", "--db", uri_, "--escuchar", "127.0.0.1:0", "--certificado",
                       (dir / "cert.pem").string(), "--clave-tls", (dir / "key.pem").string()},
                      logs / "out.txt", logs / "err.txt");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  const std::string marker = "https://127.0.0.1:";
  int port = 0;
  while (port == 0 && std::chrono::steady_clock::now() < deadline) {
    const std::string text = readText(logs / "out.txt");
    if (const auto at = text.find(marker); at != std::string::npos && text.find('\n', at) != std::string::npos) {
      port = std::stoi(text.substr(at + marker.size()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_NE(port, 0) << readText(logs / "err.txt");
  EXPECT_EQ(readText(logs / "out.txt").find("HTTP sin cifrar"), std::string::npos);
  httplib::SSLClient secure("127.0.0.1", port);
  secure.enable_server_certificate_verification(false);
  auto health = secure.Get("/salud");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  httplib::Client plain("127.0.0.1", port);
  plain.set_read_timeout(5, 0);
  auto refused = plain.Get("/salud");
  EXPECT_TRUE(!refused || refused->status != 200);

  const CommandRun missing = runSchoolCommand({"servir", "--db", uri_, "--escuchar", "127.0.0.1:0", "--certificado",
                                               (dir / "nada.pem").string(), "--clave-tls", (dir / "key.pem").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("certificado"), std::string::npos) << missing.err;
  EXPECT_EQ(runSchoolCommand({"servir", "--db", uri_, "--escuchar", "127.0.0.1:0", "--certificado", "x"}).status, 2);
}

TEST_F(ServerTest, TheKeyNeverReachesTheLog) {
  startServer();
  ASSERT_EQ(post(keyA_, batch(json::array({answer("mesa-a", 1, ana_)})))->status, 200);
  ASSERT_EQ(post(keyA_ + "x", batch(json::array({answer("mesa-a", 2, ana_)})))->status, 401);
  server_->process().signal(SIGTERM);
  const auto status = server_->process().wait(std::chrono::seconds(30));
  ASSERT_TRUE(status);
  EXPECT_EQ(describeStatus(*status), "exit status 0");
  const std::string log = server_->output() + server_->errors();
  EXPECT_NE(log.find("POST /api/v1/lotes 200"), std::string::npos) << log;
  EXPECT_EQ(log.find(keyA_), std::string::npos);
  EXPECT_EQ(log.find(keyA_.substr(5, 16)), std::string::npos);
}

// The server is killed while a batch waits inside its transaction (held there by a
// lock this test takes on the table's row): nothing of the batch is kept, and the
// table sending it again after the restart loses nothing and doubles nothing.
TEST_F(ServerTest, AServerKilledInTheMiddleOfABatchLosesAndDoublesNothing) {
  startServer();
  json first = json::array();
  json whole = json::array();
  for (int i = 1; i <= 200; ++i) {
    const json a = answer("mesa-a", i, i % 2 == 0 ? ana_ : luis_, i % 3 != 0);
    if (i <= 50) first.push_back(a);
    whole.push_back(a);
  }
  ASSERT_EQ(post(keyA_, batch(first))->status, 200);

  // Made before the lock, so that on a failure the lock goes first and the sender ends.
  std::optional<std::jthread> sender;
  school::pg::Connection locker(uri_);
  locker.exec("BEGIN");
  // The batch's references to the row still pass (they only share its key); its update of the row waits.
  locker.exec("SELECT id FROM mesas WHERE nombre = 'mesa-a' FOR NO KEY UPDATE");
  sender.emplace([&] { (void)post(keyA_, batch(whole)); });
  // The batch's own backend is inside the transaction, waiting for the row.
  const auto waiting = [&] {
    return db_
        ->exec(
            "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock'"
            " AND query LIKE 'UPDATE mesas%'")
        .integer(0, 0);
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (waiting() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(waiting(), 1);
  server_->process().kill();
  ASSERT_TRUE(server_->process().wait(std::chrono::seconds(30)));
  sender.reset();
  locker.exec("ROLLBACK");
  // Its backend finds the server gone and rolls the batch back.
  const auto open = [&] {
    return db_
        ->exec(
            "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"
            " AND pid <> pg_backend_pid() AND backend_type = 'client backend'")
        .integer(0, 0);
  };
  while (open() > 1 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(count("registros"), 50);
  EXPECT_EQ(count("respuestas"), 50);

  startServer();
  auto again = post(keyA_, batch(whole));
  ASSERT_TRUE(again);
  ASSERT_EQ(again->status, 200) << again->body;
  EXPECT_EQ(json::parse(again->body)["guardados"], 150);
  EXPECT_EQ(json::parse(again->body)["repetidos"], 50);
  EXPECT_EQ(count("respuestas"), 200);
  EXPECT_EQ(db_->exec("SELECT count(DISTINCT secuencia), min(secuencia), max(secuencia) FROM respuestas").text(0, 0),
            "200");
}

}  // namespace
}  // namespace mesarion::testing
