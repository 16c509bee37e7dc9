// mesarion-escuela: the school server and its administrator's commands.
#include <iostream>
#include <string>
#include <vector>

#include "school/Commands.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return mesarion::school::runCommand(args, std::cin, std::cout, std::cerr);
}
