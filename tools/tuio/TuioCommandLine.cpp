#include "TuioCommandLine.h"

#include "TrackerScript.h"
#include "common/CliManPage.h"
#include "mesarion/Version.h"

namespace mesarion::tools {

std::unique_ptr<CLI::App> tuioCommandLine(TuioChoices& c) {
  auto app = std::make_unique<CLI::App>("A scripted TUIO tracker and a TUIO watcher for Mesarion.", "mesarion-tuio");
  app->set_version_flag("--version", std::string("mesarion-tuio ") + kVersion);
  app->require_subcommand(1);
  app->footer(kScriptLanguageHelp);

  auto* play = app->add_subcommand("play", "Play a script of marker placements as TUIO over UDP");
  play->add_option("script", c.file, "The script file (mesarion-tuio play --help shows the language)")
      ->type_name("SCRIPT")
      ->required();
  play->add_option("--host", c.host, "IPv4 address of the game")->type_name("ADDRESS")->capture_default_str();
  play->add_option("--port", c.port, "UDP port of the game")
      ->type_name("PORT")
      ->check(CLI::Range(1, 65535))
      ->capture_default_str();
  play->add_option("--fps", c.fps, "Frames sent per second")
      ->type_name("N")
      ->check(CLI::Range(1, 1000))
      ->capture_default_str();
  play->add_flag("--quiet", c.quiet, "Do not print the events as they are played");
  play->footer(kScriptLanguageHelp);

  auto* watch = app->add_subcommand("watch", "Print the markers and cursors a tracker sends, frame by frame");
  watch->add_option("--port", c.watchPort, "UDP port to listen on")
      ->type_name("PORT")
      ->check(CLI::Range(1, 65535))
      ->capture_default_str();
  watch->add_option("--listen", c.listen, "Address to listen on (0.0.0.0 for a tracker on another machine)")
      ->type_name("ADDRESS")
      ->check(CLI::ValidIPV4)
      ->capture_default_str();
  watch->add_option("--seconds", c.seconds, "Stop after this many seconds")->type_name("S");
  watch
      ->add_option("--rotate", c.orientation.rotate,
                   "Also show each marker as the game puts it with this table rotation (as `rotate` in mesarion.conf)")
      ->type_name("DEGREES")
      ->check(CLI::IsMember({0, 90, 180, 270}));
  watch->add_flag("--mirror-x", c.orientation.mirrorX, "... and with left and right swapped");
  watch->add_flag("--mirror-y", c.orientation.mirrorY, "... and with top and bottom swapped");
  return app;
}

std::string tuioManPage() {
  TuioChoices unused;
  const auto app = tuioCommandLine(unused);
  return manpage::optionEntries(*app, true) + manpage::commandEntries(*app, "mesarion-tuio");
}

}  // namespace mesarion::tools
