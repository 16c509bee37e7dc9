// `mesarion-escuela servir`: the tables' API and the teacher's pages over HTTP
// (HTTPS with a certificate). Every request takes a PostgreSQL connection of its
// worker thread; nothing is kept between requests but in the database, so any
// number of servers may serve one school.
#pragma once

#include <iosfwd>
#include <string>

namespace mesarion::school {

struct ServeOptions {
  std::string database;
  std::string host = "127.0.0.1";
  int port = 0;  // 0: any free port, written on the first line of output
  std::string certificate;
  std::string privateKey;
  bool announce = true;  // on the school's network, for the tables set to `escuela = auto`
};

// Runs until SIGINT or SIGTERM; the exit status.
int serve(const ServeOptions& options, std::ostream& out, std::ostream& err);

}  // namespace mesarion::school
