// mesarion-tuio's command line: `play` and `watch` with their options. --help and
// the man page are both written from it.
#pragma once

#include <CLI/CLI.hpp>

#include <memory>
#include <string>

#include "tuio/TableOrientation.h"

namespace mesarion::tools {

// What the command line chose, filled in by CLI11 as it parses.
struct TuioChoices {
  std::string file;
  std::string host = "127.0.0.1";
  int port = 3333;
  int fps = 60;
  bool quiet = false;
  int watchPort = 3333;
  std::string listen = "127.0.0.1";
  double seconds = 0;
  tuio::TableOrientation orientation;
};

std::unique_ptr<CLI::App> tuioCommandLine(TuioChoices& choices);

// The man page's list of commands and options (troff).
std::string tuioManPage();

}  // namespace mesarion::tools
