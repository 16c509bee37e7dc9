#include "school/Server.h"

#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <ostream>
#include <thread>

#include "common/Log.h"
#include "school/Announcement.h"
#include "school/Migrations.h"
#include "school/Postgres.h"
#include "school/Sync.h"
#include "school/pages/Pages.h"

namespace mesarion::school {

namespace {

namespace log = engine::log;
using nlohmann::json;

constexpr const char* kJson = "application/json; charset=utf-8";

// Each worker thread of the server keeps one connection, opened when first needed and
// opened again when the database went away.
class Connections {
 public:
  explicit Connections(std::string uri) : uri_(std::move(uri)) {}

  pg::Connection& get() {
    thread_local std::unique_ptr<pg::Connection> mine;
    if (!mine || !mine->healthy()) mine = std::make_unique<pg::Connection>(uri_);
    return *mine;
  }

 private:
  std::string uri_;
};

void reply(httplib::Response& res, const sync::Reply& r) {
  res.status = r.status;
  res.set_content(r.body.dump(), kJson);
}

// The table whose key the request carries; the key itself goes nowhere else.
std::optional<sync::Table> caller(pg::Connection& db, const httplib::Request& req) {
  return sync::tableForKey(db, req.get_header_value(sync::kKeyHeader));
}

void route(httplib::Server& server, Connections& connections, bool tls) {
  // A handler's PostgreSQL trouble is the server's (503), never the table's.
  const auto guarded = [&connections](auto handler) {
    return [&connections, handler](const httplib::Request& req, httplib::Response& res) {
      try {
        handler(connections.get(), req, res);
      } catch (const pg::Error& e) {
        log::error(std::string("PostgreSQL: ") + e.what());
        reply(res, sync::refuse(503, "la base de datos no responde; vuelva a intentarlo"));
      }
    };
  };
  const auto withTable = [&guarded](auto handler) {
    return guarded([handler](pg::Connection& db, const httplib::Request& req, httplib::Response& res) {
      const std::optional<sync::Table> table = caller(db, req);
      if (!table) {
        reply(res, sync::refuse(401, "clave de mesa no válida o revocada"));
        return;
      }
      handler(db, *table, req, res);
    });
  };

  pages::route(
      server, [&connections]() -> pg::Connection& { return connections.get(); }, pages::Options{tls});
  server.Get("/salud", guarded([](pg::Connection& db, const httplib::Request&, httplib::Response& res) {
               reply(res, sync::Reply{200, json{{"estado", "bien"}, {"esquema", databaseVersion(db)}}});
             }));
  server.Post("/api/v1/lotes", withTable([](pg::Connection& db, const sync::Table& t, const httplib::Request& req,
                                            httplib::Response& res) { reply(res, sync::postBatch(db, t, req.body)); }));
  server.Get("/api/v1/lista", withTable([](pg::Connection& db, const sync::Table& t, const httplib::Request&,
                                           httplib::Response& res) { reply(res, sync::roster(db, t)); }));
  server.Get(R"(/api/v1/mesas/([^/]+)/registros)", withTable([](pg::Connection& db, const sync::Table& t,
                                                                const httplib::Request& req, httplib::Response& res) {
               reply(res, sync::ownRecords(db, t, req.matches[1].str(), req.get_param_value("alumno")));
             }));

  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;
    const std::string reason = res.status == 413   ? "el cuerpo es demasiado grande"
                               : res.status == 404 ? "no existe esa dirección"
                                                   : "petición no válida";
    reply(res, sync::refuse(res.status, reason));
  });
  // Method, path and status only: a key travels in a header and stays out of the log.
  server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    log::info(req.method + " " + req.path + " " + std::to_string(res.status));
  });
  server.set_payload_max_length(sync::kMaxBodyBytes);
}

}  // namespace

int serve(const ServeOptions& options, std::ostream& out, std::ostream& err) {
  try {
    pg::Connection db(options.database);
    migrate(db);
  } catch (const NewerSchemaError& e) {
    err << e.what() << "\n";
    return 1;
  } catch (const pg::Error& e) {
    err << "mesarion-escuela: no se puede abrir la base de datos: " << e.detail() << "\n";
    return 1;
  }

  const bool tls = !options.certificate.empty();
  std::unique_ptr<httplib::Server> server;
  if (tls) {
    auto secure = std::make_unique<httplib::SSLServer>(options.certificate.c_str(), options.privateKey.c_str());
    if (!secure->is_valid()) {
      err << "mesarion-escuela: no se pueden leer el certificado o la clave TLS\n";
      return 1;
    }
    server = std::move(secure);
  } else {
    server = std::make_unique<httplib::Server>();
  }
  Connections connections(options.database);
  route(*server, connections, tls);

  // SIGINT and SIGTERM end the server cleanly; every thread but this watcher ignores them.
  sigset_t quit;
  sigemptyset(&quit);
  sigaddset(&quit, SIGINT);
  sigaddset(&quit, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &quit, nullptr);

  int port = options.port;
  if (port == 0) {
    port = server->bind_to_any_port(options.host.c_str());
  } else if (!server->bind_to_port(options.host.c_str(), port)) {
    port = -1;
  }
  if (port <= 0) {
    err << "mesarion-escuela: no se puede escuchar en " << options.host << ":" << options.port << "\n";
    return 1;
  }
  out << "mesarion-escuela: sirviendo en " << (tls ? "https" : "http") << "://" << options.host << ":" << port << "/"
      << std::endl;
  if (!tls) {
    out << "mesarion-escuela: HTTP sin cifrar, solo para la red propia de la escuela"
           " (--certificado y --clave-tls sirven HTTPS)"
        << std::endl;
  }

  std::optional<Announcement> announcement;
  if (options.announce && isLoopback(options.host)) {
    err << "mesarion-escuela: escucha solo en esta máquina; no se anuncia en la red" << std::endl;
  } else if (options.announce) {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    announcement.emplace(serviceName(host), port, tls, err);
  }

  std::thread watcher([&server, quit] {
    int signal = 0;
    sigwait(&quit, &signal);
    server->stop();
  });
  server->listen_after_bind();
  // Whatever ended the loop, the watcher must end too.
  pthread_kill(watcher.native_handle(), SIGTERM);
  watcher.join();
  return 0;
}

}  // namespace mesarion::school
