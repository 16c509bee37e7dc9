// mesarion-camera: a webcam over a desk, the printed mat and nine cards become the
// table. `list` shows the cameras, `run` tracks the cards and sends them as TUIO
// 1.1, `preview` shows what the camera sees, `print` writes the sheets to print.
#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>

#include "CameraCommandLine.h"
#include "Preview.h"
#include "camera/CameraSession.h"
#include "camera/SheetLayout.h"
#include "camera/Sheets.h"
#include "camera/TagFamily.h"

namespace {

using namespace mesarion::camera;

// The run loop looks at the stop flag only between steps, so this wait affects how soon Ctrl+C
// takes effect when no frames arrive.
constexpr std::chrono::milliseconds kFrameWait{500};

std::atomic<bool> stopRequested{false};
// The handler does nothing but set an atomic flag. Printing and cleaning up are left to the loops
// that poll it, since little else may be done inside a signal handler.
void onSignal(int) { stopRequested = true; }

// Fails with a message when the size is not WxH.
CaptureSource sourceFrom(const mesarion::tools::SourceOptions& o) {
  CaptureSource s;
  if (!o.input.empty()) {
    s.kind = Capture::kindOfInput(o.input);
    s.path = o.input;
  } else {
    s.path = o.device;
  }
  s.fps = o.fps;
  if (!o.size.empty()) {
    char x = 0;
    std::istringstream in(o.size);
    in >> s.width >> x >> s.height;
    if (!in || x != 'x' || s.width < 16 || s.height < 16 || s.width > 8192 || s.height > 8192 ||
        !(in >> std::ws).eof()) {
      throw CLI::ValidationError("--size", "expected WxH, for example 1280x720");
    }
  }
  return s;
}

// Prints two lines for each camera, with "?" standing in for an empty device name. Finding no
// camera gives status 1, so a script can tell the difference.
int list() {
  const auto cameras = Capture::list();
  if (cameras.empty()) {
    std::cout << "No camera found.\n";
    return 1;
  }
  for (const CameraInfo& c : cameras) {
    std::cout << (c.device.empty() ? "?" : c.device) << "  " << c.name << "\n   ";
    for (const std::string& s : c.sizes) std::cout << " " << s;
    std::cout << "\n";
  }
  return 0;
}

int run(const CaptureSource& source, const std::string& host, int port, bool quiet) {
  std::unique_ptr<CameraSession> session;
  try {
    session = std::make_unique<CameraSession>(source, std::make_unique<CardSender>(host, port));
  } catch (const std::exception& e) {
    std::cerr << "mesarion-camera: " << e.what() << "\n";
    return 1;
  }
  bool matReported = false;
  try {
    while (!stopRequested && !session->ended()) {
      if (!session->step(kFrameWait)) continue;
      const bool mat = session->tracker().mat().known();
      if (mat != matReported && !quiet) {
        std::cout << (mat ? "Mat found: sending the cards to " : "No mat seen yet: nothing is sent to ") << host << ":"
                  << port << std::endl;
      }
      matReported = mat;
    }
  } catch (const CaptureError& e) {
    std::cerr << "mesarion-camera: " << e.what() << "\n";
    return 1;
  }
  if (const auto early = session->endedEarly()) {
    std::cerr << "mesarion-camera: " << source.path << " ended early, at " << early->gave << " s of its "
              << early->declared << " s (cut short?)\n";
  } else if (session->ended() && !quiet) {
    std::cout << "The input ended.\n";
  }
  if (!matReported) std::cerr << "mesarion-camera: the mat was never seen; no figures were sent\n";
  const CameraStatus s = session->status();
  if (!quiet) {
    std::cout << s.frames << " frames, " << s.decodeFailures << " could not be decoded, " << s.dropped << " dropped\n";
  }
  return 0;
}

int print(const std::string& out, const std::string& paper) {
  const layout::MatSheet& sheet = paper == "carta" ? layout::kLetterMat : layout::kA4Mat;
  try {
    writeSheetsPdf(out, TagFamily(), sheet);
  } catch (const std::exception& e) {
    std::cerr << "mesarion-camera: " << e.what() << "\n";
    return 1;
  }
  std::cout << "Wrote " << out << " on " << (paper == "carta" ? "US Letter" : "A4")
            << " paper: page 1 the mat, page 2 the nine cards. Print at 100% (no fitting to the page) and check the "
               "mat's 10 cm bar with a ruler.\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  mesarion::tools::CameraChoices c;
  const auto cli = mesarion::tools::cameraCommandLine(c);
  CaptureSource source;
  try {
    cli->parse(argc, argv);
    if (cli->got_subcommand("run")) source = sourceFrom(c.runSource);
    if (cli->got_subcommand("preview")) source = sourceFrom(c.previewSource);
  } catch (const CLI::ParseError& e) {
    return cli->exit(e);
  }
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  if (cli->got_subcommand("list")) return list();
  if (cli->got_subcommand("run")) return run(source, c.host, c.port, c.quiet);
  if (cli->got_subcommand("preview")) return mesarion::tools::preview(source, stopRequested);
  return print(c.out, c.paper);
}
