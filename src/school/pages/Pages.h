// The teacher's pages of the school server: Entrar and Salir, the teacher's
// classes, La clase, Un niño and Las preguntas, each table also as CSV, and
// their stylesheet. Rendered on the server; no script runs in the browser.
#pragma once

#include <functional>

#include "school/Postgres.h"

namespace httplib {
class Server;
}

namespace mesarion::school::pages {

struct Options {
  bool secure = false;  // served over TLS: cookies only over TLS too
};

// The connection of the calling worker thread.
using ConnectionSource = std::function<pg::Connection&()>;

void route(httplib::Server& server, ConnectionSource connection, Options options);

}  // namespace mesarion::school::pages
