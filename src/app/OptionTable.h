// Every setting of the game, described once: its name, what it takes, its default and
// its help. The command line's options, the configuration file's keys, --help, the man
// page's list of options and the README's table of keys are all made from this table,
// so a setting reads the same wherever it is given. Built once; read-only afterwards.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/CommandLine.h"

namespace mesarion::app {

// How a setting is written on the command line.
enum class Form {
  Switch,         // --name and --no-name; a file says true or false
  Flag,           // --name alone
  Value,          // --name VALUE, once
  OptionalValue,  // --name alone or --name VALUE
  Repeated,       // --name VALUE, as often as wanted
};

// What a setting's value is, so that every number is read by the same rules.
enum class Kind { Switch, Whole, Number, Choice, Address, Text };

// A message in the user's language (tr) or in English (for the man page and the README).
using Translate = const char* (*)(const char* english);

struct Setting {
  // Reads one value given as text into `options`; the reason in the user's language
  // when the text is no value of this setting.
  using Read = std::function<std::optional<std::string>(const std::string& text, Options& options)>;
  // The setting's value in `options` as this table would read it back; empty for none.
  using Show = std::function<std::string(const Options& options)>;
  // What the setting takes ("from 1 to 65535"), in the given language.
  using Values = std::function<std::string(Translate)>;

  std::string name;  // the long option without "--", and the file's key when `inFile`
  Form form = Form::Value;
  Kind kind = Kind::Text;
  std::string valueName;  // "PORT" in --help; empty when the option takes none
  const char* help = "";  // in English; shown through Translate
  bool inFile = false;    // also a key of mesarion.conf
  bool hidden = false;    // for the program itself: not in --help nor the man page
  std::string needs;      // an option this one is given with, or empty
  // The default as a person reads it when it is no value of the setting ("~/.local/share/mesarion").
  std::string shownDefault;
  Read read;
  Show show;
  Values values;
};

// The settings in the order --help lists them.
const std::vector<Setting>& settings();

// The setting of this name; nullptr when there is none.
const Setting* findSetting(std::string_view name);

// The default as --help, the man page and the README show it; empty when there is none.
std::string defaultText(const Setting& setting);

// "from 1 to 65535; default 3333", or what of it there is.
std::string valuesAndDefault(const Setting& setting, Translate translate);

// Numbers as people write them: decimal digits only, no sign but a leading minus, no
// base prefix; a leading zero is a decimal digit like any other (03333 is 3333).
std::optional<long long> readWhole(std::string_view text);
std::optional<double> readDecimal(std::string_view text);

// Outside text made safe to print: control characters and bytes that are no UTF-8
// are written as \xNN, so a file's bytes never reach the terminal or the log raw.
std::string printable(std::string_view bytes);

// Outside text quoted in a message: printable, in quotes, and cut short ("...") when
// long, so one line of a message stays one line of the terminal.
std::string inQuotes(std::string_view text);

// The whole --help.
std::string helpText();

// The man page's list of options (troff) and the README's table of keys (Markdown).
std::string manPageOptions();
std::string readmeKeyTable();

// English as it stands: the man page and the README are written in English.
const char* english(const char* text);

}  // namespace mesarion::app
