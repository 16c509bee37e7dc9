#include "CameraCommandLine.h"

#include "common/CliManPage.h"
#include "mesarion/Version.h"

namespace mesarion::tools {

namespace {

void addSourceOptions(CLI::App* command, SourceOptions& o) {
  auto* device = command->add_option("--device", o.device, "Camera device")->type_name("DEVICE")->capture_default_str();
  command->add_option("--input", o.input, "A video file or a folder of pictures instead of a camera")
      ->type_name("FILE")
      ->excludes(device);
  command->add_option("--size", o.size, "Frame size WxH (default: the camera's own)")->type_name("WxH");
  command->add_option("--fps", o.fps, "Frames per second to ask the camera for (a folder is played at this rate)")
      ->type_name("N")
      ->check(CLI::Range(1, 240));
}

}  // namespace

std::unique_ptr<CLI::App> cameraCommandLine(CameraChoices& c) {
  auto cli = std::make_unique<CLI::App>("mesarion-camera: a webcam and printed cards as a tangible table for Mesarion.",
                                        "mesarion-camera");
  cli->set_version_flag("--version", std::string("mesarion-camera ") + kVersion);
  cli->require_subcommand(1);
  cli->add_subcommand("list", "List the cameras and the frame sizes each offers");

  auto* run = cli->add_subcommand("run", "Track the cards and send them as TUIO 1.1 over UDP");
  addSourceOptions(run, c.runSource);
  run->add_option("--host", c.host, "Where the game listens")
      ->type_name("ADDRESS")
      ->check(CLI::ValidIPV4)
      ->capture_default_str();
  run->add_option("--port", c.port, "The game's TUIO port")
      ->type_name("PORT")
      ->check(CLI::Range(1, 65535))
      ->capture_default_str();
  run->add_flag("--quiet", c.quiet, "Print only errors");

  auto* preview = cli->add_subcommand("preview", "Show the camera's picture with the tags and the mat it finds");
  addSourceOptions(preview, c.previewSource);

  auto* print = cli->add_subcommand("print", "Write the mat and the nine cards as a PDF to print");
  print->add_option("--out", c.out, "The PDF to write")->type_name("FILE")->capture_default_str();
  print->add_option("--papel", c.paper, "The paper: a4 or carta (US Letter)")
      ->type_name("PAPEL")
      ->transform(CLI::IsMember({"a4", "carta"}, CLI::ignore_case))
      ->capture_default_str();
  return cli;
}

std::string cameraManPage() {
  CameraChoices unused;
  const auto cli = cameraCommandLine(unused);
  return manpage::optionEntries(*cli, true) + manpage::commandEntries(*cli, "mesarion-camera");
}

}  // namespace mesarion::tools
