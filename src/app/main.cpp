#include <iostream>
#include <variant>

#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/TeacherCommands.h"
#include "speech/EspeakEngine.h"
#include "speech/SpeechWorker.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (mesarion::app::isTeacherCommand(args)) {
    return mesarion::app::runTeacherCommand(args, argv[0], std::cout, std::cerr);
  }
  auto parsed = mesarion::app::parseCommandLine(args);
  if (auto* exit = std::get_if<mesarion::app::ExitNow>(&parsed)) {
    (exit->status == 0 ? std::cout : std::cerr) << exit->message << "\n";
    return exit->status;
  }
  auto& options = std::get<mesarion::app::Options>(parsed);
  if (options.speechWorker) return mesarion::speech::runSpeechWorker(*options.speechWorker);
  // Speech is synthesised by this same program, started again as the worker.
  mesarion::speech::EspeakEngine::instance().setWorkerProgram("/proc/self/exe");
  mesarion::app::Application app(std::move(options), argv[0]);
  return app.run();
}
