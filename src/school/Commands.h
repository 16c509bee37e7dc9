// The command line of `mesarion-escuela`: servir, mesa, docente, alumnos and
// progreso, with their help and messages in Spanish.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace mesarion::school {

// `args` without the program's name; the exit status.
int runCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace mesarion::school
