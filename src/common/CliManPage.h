// A man page's list of commands and options, written from the CLI11 command line
// that parses them, so that a page says what --help says. Header only: for the
// programs that parse with CLI11, which bring its headers.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace mesarion::manpage {

// troff takes a backslash as an escape, '-' alone as a hyphen (a minus is wanted
// in an option), '"' as the end of a quoted argument and a line's first dot or
// apostrophe as a request.
inline std::string troff(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else if (c == '"') {
      out += "\\(dq";
    } else {
      out += c;
    }
  }
  if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
  return out;
}

// "-h, --help", as --help writes the names.
inline std::string optionNames(const CLI::Option& option) {
  std::string names;
  for (const std::string& s : option.get_snames()) names += (names.empty() ? "-" : ", -") + s;
  for (const std::string& l : option.get_lnames()) names += (names.empty() ? "--" : ", --") + l;
  return names;
}

// What an option takes as --help names it ("PORT"), and what its checks say of
// it ("INT in [1 - 65535]"), which CLI11 writes after a colon.
struct ValueText {
  std::string name;
  std::string checks;
};

inline ValueText valueText(const CLI::Option& option) {
  const std::string full = option.get_type_name();
  const std::size_t colon = full.find(':');
  if (colon == std::string::npos) return {full, ""};
  return {full.substr(0, colon), full.substr(colon + 1)};
}

// One option, or one positional argument, as a tagged paragraph: the names in
// bold, what it takes in italics, then its help, its checks and its default.
inline std::string optionEntry(const CLI::Option& option) {
  std::string text = ".TP\n";
  const ValueText value = valueText(option);
  if (option.get_positional()) {
    text += ".I " + troff(value.name.empty() ? option.get_name(true) : value.name) + "\n";
  } else if (option.get_expected_min() == 0 || value.name.empty()) {
    text += ".B \"" + troff(optionNames(option)) + "\"\n";
  } else {
    text += ".BI \"" + troff(optionNames(option)) + "\" \" " + troff(value.name) + "\"\n";
  }
  std::string more = value.checks;
  if (!option.get_default_str().empty()) more += (more.empty() ? "" : "; ") + ("default " + option.get_default_str());
  std::string help = option.get_description();
  if (!more.empty()) help += " [" + more + "]";
  if (!help.empty() && help.back() != '.') help += '.';
  return text + troff(help) + "\n";
}

// The options of one command in the order they were added; the help flag only
// when `withHelp`, as a page says it once.
inline std::string optionEntries(const CLI::App& command, bool withHelp) {
  std::string text;
  for (const CLI::Option* option : command.get_options()) {
    if (option == command.get_help_ptr() && !withHelp) continue;
    text += optionEntry(*option);
  }
  return text;
}

// A section per command that does something (a command of commands only leads to
// them): its whole name with its arguments, its help and its options.
inline std::string commandEntries(CLI::App& command, const std::string& name) {
  std::vector<CLI::App*> inner = command.get_subcommands([](CLI::App*) { return true; });
  if (inner.empty()) {
    std::string title = name;
    for (const CLI::Option* option : command.get_options()) {
      if (option->get_positional()) {
        const std::string value = valueText(*option).name;
        title += " " + (value.empty() ? option->get_name(true) : value);
      }
    }
    std::string help = command.get_description();
    if (!help.empty() && help.back() != '.') help += '.';
    std::string text = ".SS \"" + troff(title) + "\"\n" + troff(help) + "\n";
    return text + optionEntries(command, false);
  }
  std::string text;
  for (CLI::App* sub : inner) text += commandEntries(*sub, name + " " + sub->get_name());
  return text;
}

}  // namespace mesarion::manpage
