// The server on the school's network and the tables that look for it, with no
// Avahi daemon to be found: what the announcement says, what the tables take from
// one, and that neither side stops for the lack of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <thread>

#include "school/Announcement.h"
#include "school/SchoolFixture.h"
#include "school/Service.h"
#include "school/table/Discovery.h"
#include "school/table/SchoolSync.h"

namespace mesarion::testing {
namespace {

namespace fs = std::filesystem;

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

TEST(Announcement, NamesTheServiceByItsMachineWithinADnsLabel) {
  EXPECT_EQ(school::serviceName("aula-3"), "Mesarion escuela en aula-3");
  EXPECT_FALSE(school::serviceName("").empty());
  // A long name of accented letters is cut between characters, never inside one.
  std::string longHost;
  for (int i = 0; i < 40; ++i) longHost += "ñ";
  const std::string cut = school::serviceName(longHost);
  EXPECT_LE(cut.size(), 63U);
  EXPECT_EQ(cut.rfind("Mesarion escuela en ñ", 0), 0U);
  EXPECT_EQ((cut.size() - std::string("Mesarion escuela en ").size()) % 2, 0U) << cut;
  EXPECT_EQ(school::serviceText(false), std::vector<std::string>{"esquema=http"});
  EXPECT_EQ(school::serviceText(true), std::vector<std::string>{"esquema=https"});
  for (const auto& [host, loopback] : std::vector<std::pair<std::string, bool>>{{"127.0.0.1", true},
                                                                                {"127.1.2.3", true},
                                                                                {"localhost", true},
                                                                                {"::1", true},
                                                                                {"0.0.0.0", false},
                                                                                {"192.168.1.10", false},
                                                                                {"1270.0.0.1", false}}) {
    EXPECT_EQ(school::isLoopback(host), loopback) << host;
  }
}

// What a table makes of a service found on the network, which anyone on it may announce.
TEST(Discovery, TakesOnlyAnAddressItCanSpeakTo) {
  struct Case {
    std::string address;
    int port;
    std::vector<std::string> text;
    std::optional<std::string> url;
  };
  for (const Case& c : std::vector<Case>{
           {"192.168.1.5", 8080, {"esquema=http"}, "http://192.168.1.5:8080"},
           {"10.0.0.2", 443, {"otra=cosa", "esquema=https"}, "https://10.0.0.2:443"},
           {"10.0.0.2", 8080, {}, "http://10.0.0.2:8080"},
           {"fe80::1", 8443, {"esquema=https"}, "https://[fe80::1]:8443"},
           {"10.0.0.2", 8080, {"esquema=ftp"}, std::nullopt},
           {"10.0.0.2", 8080, {"esquema="}, std::nullopt},
           {"10.0.0.2", 0, {"esquema=http"}, std::nullopt},
           {"10.0.0.2", 65536, {"esquema=http"}, std::nullopt},
           {"", 8080, {"esquema=http"}, std::nullopt},
           {"evil.example/x", 80, {}, std::nullopt},
           {"10.0.0.2@otro", 80, {}, std::nullopt},
           {"10.0.0.2\n", 80, {}, std::nullopt},
       }) {
    EXPECT_EQ(school::serviceUrl(c.address, c.port, c.text), c.url) << c.address << ":" << c.port;
  }
  // What the server announces, a table reads as the same scheme.
  EXPECT_EQ(school::serviceUrl("10.0.0.2", 9000, school::serviceText(true)), "https://10.0.0.2:9000");
  EXPECT_EQ(school::serviceUrl("10.0.0.2", 9000, school::serviceText(false)), "http://10.0.0.2:9000");
}

// The system's message bus points at nothing, so no daemon answers whatever the machine runs.
class NoDaemonTest : public SchoolTest {
 protected:
  void SetUp() override {
    SchoolTest::SetUp();
    if (const char* was = std::getenv(kBus)) saved_ = was;
    setenv(kBus, ("unix:path=" + (bus_ / "no-bus").string()).c_str(), 1);
  }
  void TearDown() override {
    if (saved_) {
      setenv(kBus, saved_->c_str(), 1);
    } else {
      unsetenv(kBus);
    }
    SchoolTest::TearDown();
  }

  // A server started with `extra`, listening on every address; its port.
  int serveOnEveryAddress(std::vector<std::string> extra) {
    std::vector<std::string> args{MESARION_SCHOOL_PROGRAM, "servir", "--db", uri_, "--escuchar", "0.0.0.0:0"};
    args.insert(args.end(), extra.begin(), extra.end());
    process_ = std::make_unique<ChildProcess>(args, logs_ / "out.txt", logs_ / "err.txt");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const std::string marker = "http://0.0.0.0:";
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string text = readText(logs_ / "out.txt");
      if (const auto at = text.find(marker); at != std::string::npos && text.find('\n', at) != std::string::npos) {
        return std::stoi(text.substr(at + marker.size()));
      }
      if (process_->wait(std::chrono::milliseconds(0))) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "the server did not start: " << errors();
    return 0;
  }
  std::string errors() const { return readText(logs_ / "err.txt"); }

  static constexpr const char* kBus = "DBUS_SYSTEM_BUS_ADDRESS";
  TempDir bus_;
  TempDir logs_;
  std::optional<std::string> saved_;
  std::unique_ptr<ChildProcess> process_;
};

TEST_F(NoDaemonTest, TheServerSaysSoOnceAndServesAllTheSame) {
  const int port = serveOnEveryAddress({});
  ASSERT_NE(port, 0);
  httplib::Client c("127.0.0.1", port);
  c.set_read_timeout(30, 0);
  auto health = c.Get("/salud");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  // Said before the first request is served, so it is in the file by now.
  EXPECT_EQ(occurrences(errors(), "no hay Avahi"), 1U) << errors();
  EXPECT_EQ(occurrences(errors(), "no se anuncia"), 1U) << errors();
}

TEST_F(NoDaemonTest, WithoutTheAnnouncementNothingIsTried) {
  const int port = serveOnEveryAddress({"--sin-anuncio"});
  ASSERT_NE(port, 0);
  httplib::Client c("127.0.0.1", port);
  c.set_read_timeout(30, 0);
  auto health = c.Get("/salud");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  EXPECT_EQ(errors().find("Avahi"), std::string::npos) << errors();
  EXPECT_EQ(errors().find("anuncia"), std::string::npos) << errors();
}

TEST_F(NoDaemonTest, AServerOnLoopbackIsNotAnnounced) {
  startServer();
  auto health = client().Get("/salud");
  ASSERT_TRUE(health);
  EXPECT_EQ(server_->errors().find("Avahi"), std::string::npos) << server_->errors();
  EXPECT_NE(server_->errors().find("no se anuncia en la red"), std::string::npos) << server_->errors();
}

TEST_F(NoDaemonTest, ATableSetToAutoSaysTheServerIsNotFound) {
  TempDir data;
  school::SchoolSync link({school::kDiscoverAddress, keyA_}, data.path());
  EXPECT_FALSE(link.runOnce());
  EXPECT_EQ(link.status().problem, school::kNotFoundProblem);
  EXPECT_FALSE(link.status().lastSync);
  // F3 and `mesarion escuela estado` say it, from the pass and from its file.
  const auto now = std::chrono::system_clock::now();
  EXPECT_NE(school::describeStatus(link.status(), now).find(school::kNotFoundProblem), std::string::npos);
  const auto kept = school::readStatusFile(data.path());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->problem, school::kNotFoundProblem);
  // Asked again, it looks again, and says the same.
  EXPECT_FALSE(link.runOnce());
  EXPECT_EQ(link.status().problem, school::kNotFoundProblem);
}

// The thread of a table set to auto ends when asked, whether or not it is looking.
TEST_F(NoDaemonTest, TheSyncThreadOfATableSetToAutoStopsWhenAsked) {
  TempDir data;
  school::SchoolSyncThread thread({school::kDiscoverAddress, keyA_}, data.path());
  for (int i = 0; i < 6000 && thread.status().problem.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(thread.status().problem, school::kNotFoundProblem);
  thread.nudge();
  thread.stop();
}

}  // namespace
}  // namespace mesarion::testing
