#include "app/CommandLine.h"

#include <CLI/CLI.hpp>

#include <string>

#include "app/CliComplaints.h"
#include "app/Messages.h"
#include "app/OptionTable.h"
#include "mesarion/Version.h"

namespace mesarion::app {

namespace {

std::string versionText() {
  return std::string("mesarion ") + mesarion::kVersion + "\n" +
         tr("License GPL-3.0-or-later for the code, CC-BY-SA-4.0 for the pictures and the questions.") + "\n" +
         tr("This is free software: you are free to change and redistribute it. There is NO WARRANTY.");
}

// What CLI11 says about a command line quotes the words given; they reach the terminal
// made printable, one line and the hint after it.
ExitNow badOption(const std::string& what) {
  return ExitNow{kBadOption, "mesarion: " + printable(what) + "\n" + tr("Try 'mesarion --help' for more information.")};
}

// Every setting of the table as a CLI11 option that only gathers its words: the
// table reads them afterwards, as it reads a configuration file's values.
CLI::Option* addSetting(CLI::App& cli, const Setting& s) {
  const std::string name = "--" + s.name;
  CLI::Option* option = nullptr;
  switch (s.form) {
    case Form::Switch: option = cli.add_flag(name + ",!--no-" + s.name); break;
    case Form::Flag: option = cli.add_flag(name); break;
    case Form::Value: option = cli.add_option(name); break;
    case Form::OptionalValue: option = cli.add_option(name)->expected(0, 1); break;
    case Form::Repeated:
      option = cli.add_option(name)->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
      break;
  }
  return option;
}

}  // namespace

// The last one given wins: "--config a.conf --config=b.conf" yields b.conf. Nothing is checked
// here: a final --config without a value is passed over, and without the option the result is
// empty. A bare "--" ends the options, so what follows it is not looked at.
std::string configFileOption(const std::vector<std::string>& args) {
  std::string file;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--") break;
    if (args[i] == "--config" && i + 1 < args.size()) file = args[i + 1];
    // "--config=" is 9 characters long, so the name begins at index 9.
    if (args[i].rfind("--config=", 0) == 0) file = args[i].substr(9);
  }
  return file;
}

std::optional<VirtualFigure> parseVirtualFigure(const std::string& text) {
  const std::size_t comma1 = text.find(',');
  const std::size_t comma2 = comma1 == std::string::npos ? comma1 : text.find(',', comma1 + 1);
  if (comma2 == std::string::npos) return std::nullopt;
  const auto figure = readWhole(std::string_view(text).substr(0, comma1));
  const auto x = readDecimal(std::string_view(text).substr(comma1 + 1, comma2 - comma1 - 1));
  const auto y = readDecimal(std::string_view(text).substr(comma2 + 1));
  if (!figure || !x || !y || *figure < 1 || *figure > 9) return std::nullopt;
  // Written so that NaN, which compares false with both ends, is out too.
  if (!(*x >= 0 && *x <= 1 && *y >= 0 && *y <= 1)) return std::nullopt;
  return VirtualFigure{static_cast<int>(*figure), static_cast<float>(*x), static_cast<float>(*y)};
}

std::variant<Options, ExitNow> parseCommandLine(const std::vector<std::string>& args, Options start) {
  Options o = std::move(start);
  CLI::App cli{tr("Mesarion: a Spanish-language educational game for a tangible table."), "mesarion"};
  cli.set_help_flag("-h,--help");
  cli.set_version_flag("--version", versionText());
  std::vector<CLI::Option*> given;
  for (const Setting& s : settings()) given.push_back(addSetting(cli, s));
  for (std::size_t i = 0; i < settings().size(); ++i) {
    if (!settings()[i].needs.empty()) given[i]->needs("--" + settings()[i].needs);
  }

  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    cli.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    return ExitNow{0, helpText()};
  } catch (const CLI::CallForVersion&) {
    return ExitNow{0, versionText()};
  } catch (const CLI::ParseError& e) {
    return badOption(cliComplaint(e, cli,
                                  {tr("not expected:"), tr("only goes with"), tr("given more than once"),
                                   tr("needs a value"), tr("missing:"), tr("a command is missing")}));
  }
  for (std::size_t i = 0; i < settings().size(); ++i) {
    const Setting& s = settings()[i];
    if (given[i]->count() == 0) continue;
    std::vector<std::string> words = given[i]->results();
    // An option given alone, as --camera, means what true means in a file.
    if (words.empty() || (s.form == Form::OptionalValue && words.back().empty())) words.assign(1, "true");
    // The last of a switch given twice wins, as CLI11 gathered them in order.
    if (s.form != Form::Repeated) words.erase(words.begin(), words.end() - 1);
    for (const std::string& word : words) {
      if (auto problem = s.read(word, o)) return badOption("--" + s.name + ": " + *problem);
    }
  }
  return o;
}

}  // namespace mesarion::app
