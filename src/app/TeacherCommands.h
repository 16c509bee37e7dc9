// The teacher's commands, run instead of the game:
//   mesarion preguntas exportar FILE.csv   the question bank as a spreadsheet file
//   mesarion preguntas importar FILE.csv   a teacher's own questions, for every profile
//   mesarion progreso --csv FILE --respuestas FILE   progress and answers of every profile
// Each accepts --data-dir DIR and --assets DIR as the game does. Main thread only.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace mesarion::app {

// True when the command line starts with one of the teacher's commands.
bool isTeacherCommand(const std::vector<std::string>& args);

// The commands and their options as man page sections (troff), written from the
// same command line that parses them.
std::string teacherManPage();

// Runs it and returns the exit status (0 done, 1 failed, 2 a bad command line);
// messages go to `out` and `err`. `executable` helps find the assets.
int runTeacherCommand(const std::vector<std::string>& args, const std::filesystem::path& executable, std::ostream& out,
                      std::ostream& err);

}  // namespace mesarion::app
