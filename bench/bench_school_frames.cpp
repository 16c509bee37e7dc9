// The game's frames while a school's table syncs: the exercise with nine figures
// moving, paced at 60 frames a second, with no school, with the school's server
// down, slow (every answer three seconds late) and up. A child's file with a morning
// of answers waits in the outbox, so the sync has real work on the same data folder.
// Prints each case's frame times (the frame's own work, not the pacing's wait).
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "BenchSupport.h"
#include "data/Profiles.h"
#include "school/table/SchoolSync.h"
#include "store/Sqlite.h"

namespace mesarion::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 60 * 12;
constexpr int kMorningAnswers = 3000;
constexpr auto kSlowAnswer = std::chrono::seconds(3);

// A school's server as the table sees it: the class lists with one child, and every batch taken.
class FakeSchool {
 public:
  explicit FakeSchool(std::chrono::milliseconds delay) {
    const auto wait = [delay] { std::this_thread::sleep_for(delay); };
    server_.Get("/api/v1/lista", [wait](const httplib::Request&, httplib::Response& res) {
      wait();
      res.set_content(R"({"mesa":"aula","clases":[{"nombre":"1A","alumnos":[{"id":1,"nombre":"Ana","otras_mesas":)"
                      R"({"monedas":0,"niveles":[],"medallas":[],"avatares":[]},"avatar_en_uso":null}]}]})",
                      "application/json");
    });
    server_.Get(R"(/api/v1/mesas/.*)", [wait](const httplib::Request&, httplib::Response& res) {
      wait();
      res.set_content(R"({"ultima_secuencia":0})", "application/json");
    });
    server_.Post("/api/v1/lotes", [wait](const httplib::Request&, httplib::Response& res) {
      wait();
      res.set_content(R"({"guardados":0,"repetidos":0})", "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~FakeSchool() {
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// Ana's file at this table with a morning of answers not yet sent.
void morningOfAnswers(const fs::path& data) {
  const fs::path folder = data::profileFolder(data, "Ana");
  fs::create_directories(folder);
  fs::copy_file(fs::path(MESARION_BUILD_ASSETS) / "db" / "Mesarion.db", folder / "Mesarion.db",
                fs::copy_options::overwrite_existing);
  { engine::Settings settings(folder / "settings.db"); }
  engine::sqlite::Connection db(folder / "Mesarion.db", engine::sqlite::OpenMode::ReadWrite);
  db.exec("DELETE FROM EscuelaAlumno; DELETE FROM Bandeja; DELETE FROM Respuestas; BEGIN");
  for (int i = 0; i < kMorningAnswers; ++i) {
    db.exec(
        "INSERT INTO Respuestas (Momento, Perfil, Actividad, Nivel, Pregunta, Figura, Correcta)"
        " VALUES ('2027-01-04T09:00:00Z', 'Ana', 1, 1, '¿Cuántas patas tiene un perro?', 4, 1)");
  }
  db.exec("COMMIT");
}

void play(const char* name, const std::string& url) {
  Game game;
  MovingMarkers markers;
  morningOfAnswers(game.dataFolder());
  std::unique_ptr<school::SchoolSyncThread> sync;
  if (!url.empty())
    sync = std::make_unique<school::SchoolSyncThread>(school::SchoolConfig{url, "mesa-x"}, game.dataFolder());
  std::vector<double> work;
  auto next = Clock::now();
  for (int f = 0; f < kFrames; ++f) {
    const auto start = Clock::now();
    game.feed(markers.frame(f));
    game.tick();
    work.push_back(millisecondsBetween(start, Clock::now()));
    next += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(next);
  }
  const Percentiles p = percentiles(work);
  const school::SyncStatus status = sync ? sync->status() : school::SyncStatus{};
  sync.reset();
  std::printf("  %-20s p50 %.3f ms  p99 %.3f ms  max %.3f ms  (%zu frames; %s)\n", name, p.p50, p.p99, p.max, p.count,
              url.empty() ? "no school" : (status.lastSync ? "synced" : ("not synced: " + status.problem).c_str()));
}

}  // namespace
}  // namespace mesarion::bench

int main() {
  using namespace mesarion::bench;
  std::printf("frames of the exercise at 60/s, 9 figures moving, %d answers waiting to be sent\n", kMorningAnswers);
  play("no school", "");
  play("server down", "http://127.0.0.1:" + std::to_string(freePort()));
  {
    FakeSchool slow(std::chrono::duration_cast<std::chrono::milliseconds>(kSlowAnswer));
    play("server slow (3 s)", slow.url());
  }
  {
    FakeSchool up(std::chrono::milliseconds(0));
    play("server up", up.url());
  }
  return 0;
}
