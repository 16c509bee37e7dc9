// mesarion-camera: a webcam over a desk, the printed mat and nine cards become the
// table. `list` shows the cameras, `run` tracks the cards and sends them as TUIO
// 1.1, `preview` shows what the camera sees, `print` writes the sheets to print.
#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>

#include "Preview.h"
#include "camera/CameraSession.h"
#include "camera/SheetLayout.h"
#include "camera/Sheets.h"
#include "camera/TagFamily.h"

namespace {

using namespace mesarion::camera;

constexpr std::chrono::milliseconds kFrameWait{500};

std::atomic<bool> stopRequested{false};
void onSignal(int) { stopRequested = true; }

struct SourceOptions {
  std::string device = "/dev/video0";
  std::string input;
  std::string size;
  int fps = 0;
};

void addSourceOptions(CLI::App* command, SourceOptions& o) {
  auto* device = command->add_option("--device", o.device, "Camera device")->capture_default_str();
  command->add_option("--input", o.input, "A video file or a folder of pictures instead of a camera")->excludes(device);
  command->add_option("--size", o.size, "Frame size WxH (default: the camera's own)");
  command->add_option("--fps", o.fps, "Frames per second to ask the camera for (a folder is played at this rate)")
      ->check(CLI::Range(1, 240));
}

// Fails with a message when the size is not WxH.
CaptureSource sourceFrom(const SourceOptions& o) {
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
  CLI::App cli{"mesarion-camera: a webcam and printed cards as a tangible table for Mesarion."};
  cli.require_subcommand(1);
  cli.add_subcommand("list", "List the cameras and the frame sizes each offers");

  SourceOptions runSource;
  std::string host = "127.0.0.1";
  int port = 3333;
  bool quiet = false;
  auto* runCommand = cli.add_subcommand("run", "Track the cards and send them as TUIO 1.1 over UDP");
  addSourceOptions(runCommand, runSource);
  runCommand->add_option("--host", host, "Where the game listens")->check(CLI::ValidIPV4)->capture_default_str();
  runCommand->add_option("--port", port, "The game's TUIO port")->check(CLI::Range(1, 65535))->capture_default_str();
  runCommand->add_flag("--quiet", quiet, "Print only errors");

  SourceOptions previewSource;
  auto* previewCommand = cli.add_subcommand("preview", "Show the camera's picture with the tags and the mat it finds");
  addSourceOptions(previewCommand, previewSource);

  std::string out = "tarjetas.pdf";
  std::string paper = "a4";
  auto* printCommand = cli.add_subcommand("print", "Write the mat and the nine cards as a PDF to print");
  printCommand->add_option("--out", out, "The PDF to write")->capture_default_str();
  printCommand->add_option("--papel", paper, "The paper: a4 or carta (US Letter)")
      ->transform(CLI::IsMember({"a4", "carta"}, CLI::ignore_case))
      ->capture_default_str();

  CaptureSource source;
  try {
    cli.parse(argc, argv);
    if (*runCommand) source = sourceFrom(runSource);
    if (*previewCommand) source = sourceFrom(previewSource);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e);
  }
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  if (cli.got_subcommand("list")) return list();
  if (*runCommand) return run(source, host, port, quiet);
  if (*previewCommand) return mesarion::tools::preview(source, stopRequested);
  return print(out, paper);
}
