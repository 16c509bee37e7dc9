#include <iostream>
#include <variant>

#include "app/Application.h"
#include "app/CommandLine.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto parsed = mesarion::app::parseCommandLine(args);
  if (auto* exit = std::get_if<mesarion::app::ExitNow>(&parsed)) {
    (exit->status == 0 ? std::cout : std::cerr) << exit->message << "\n";
    return exit->status;
  }
  mesarion::app::Application app(std::get<mesarion::app::Options>(std::move(parsed)), argv[0]);
  return app.run();
}
