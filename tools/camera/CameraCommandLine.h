// mesarion-camera's command line: `list`, `run`, `preview` and `print` with their
// options. --help and the man page are both written from it.
#pragma once

#include <CLI/CLI.hpp>

#include <memory>
#include <string>

namespace mesarion::tools {

// Where the pictures come from, as given.
struct SourceOptions {
  std::string device = "/dev/video0";
  std::string input;
  std::string size;
  int fps = 0;
};

// What the command line chose, filled in by CLI11 as it parses.
struct CameraChoices {
  SourceOptions runSource;
  SourceOptions previewSource;
  std::string host = "127.0.0.1";
  int port = 3333;
  bool quiet = false;
  std::string out = "tarjetas.pdf";
  std::string paper = "a4";
};

std::unique_ptr<CLI::App> cameraCommandLine(CameraChoices& choices);

// The man page's list of commands and options (troff).
std::string cameraManPage();

}  // namespace mesarion::tools
