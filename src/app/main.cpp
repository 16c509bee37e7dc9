#include <cstdlib>
#include <iostream>
#include <variant>

#include "app/Application.h"
#include "app/BuildTreePaths.h"
#include "app/CommandLine.h"
#include "app/TeacherCommands.h"
#include "app/ConfigFile.h"
#include "app/Messages.h"
#include "engine/Platform.h"
#include "speech/EspeakEngine.h"
#include "speech/SpeechWorker.h"

namespace {

// The compiled translations: the build tree's while they are there, else beside the
// program, as installed.
std::filesystem::path localeFolder() {
  std::error_code ec;
  const std::filesystem::path buildTree = mesarion::app::buildTreeLocale();
  if (!buildTree.empty() && std::filesystem::is_directory(buildTree, ec)) return buildTree;
  const std::filesystem::path program = mesarion::engine::Platform::runningProgram();
  return (program.parent_path() / MESARION_LOCALE_BESIDE_PROGRAM).lexically_normal();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (mesarion::app::isTeacherCommand(args)) {
    return mesarion::app::runTeacherCommand(args, argv[0], std::cout, std::cerr);
  }
  mesarion::app::initMessages(localeFolder());
  // The configuration files first, then the command line over them.
  mesarion::app::Options configured;
  const auto problems = mesarion::app::applyConfiguration(
      mesarion::app::configurationFiles([](const char* name) { return std::getenv(name); }),
      mesarion::app::configFileOption(args), configured);
  auto parsed = mesarion::app::parseCommandLine(args, configured);
  if (auto* exit = std::get_if<mesarion::app::ExitNow>(&parsed)) {
    (exit->status == 0 ? std::cout : std::cerr) << exit->message << "\n";
    return exit->status;
  }
  auto& options = std::get<mesarion::app::Options>(parsed);
  if (options.speechWorker) return mesarion::speech::runSpeechWorker(*options.speechWorker);
  // Written as warnings once the log is open: on the terminal and in the log file.
  options.configurationProblems = problems;
  // Speech is synthesised by this same program, started again as the worker.
  mesarion::speech::EspeakEngine::instance().setWorkerProgram("/proc/self/exe");
  mesarion::app::Application app(std::move(options), argv[0]);
  return app.run();
}
