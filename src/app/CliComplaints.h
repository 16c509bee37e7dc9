// What CLI11 finds wrong with a command line, said in the program's words: CLI11
// words its complaints in English, and lists left-over words backwards. The game's
// command line says them through gettext, the teacher's commands in Spanish.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace mesarion::app {

// The words of each complaint, in the language they are shown in.
struct CliWords {
  const char* notExpected;   // before the words left over
  const char* onlyGoesWith;  // between an option and the one it needs
  const char* givenTwice;    // after an option given more than once
  const char* needsValue;    // after an option given without its value
  const char* missing;       // before a required argument not given
  const char* noCommand;     // a command that needs a subcommand, given none
};

// The complaint about `error`, which `cli` threw while parsing; any other error as
// CLI11 says it.
std::string cliComplaint(const CLI::ParseError& error, const CLI::App& cli, const CliWords& words);

}  // namespace mesarion::app
