#include "app/CliComplaints.h"

#include <string_view>

namespace mesarion::app {

namespace {

// The option before CLI11's ": ", or nothing when there is none.
std::string optionOf(const std::string& what) {
  const std::size_t colon = what.find(": ");
  return colon == std::string::npos ? std::string() : what.substr(0, colon);
}

std::string leftOver(const CLI::App& cli, const CliWords& words) {
  std::string given;
  for (const std::string& word : cli.remaining(true)) given += (given.empty() ? "" : " ") + word;
  return std::string(words.notExpected) + " " + given;
}

// "--wav requires --say".
std::string withoutItsPartner(const std::string& what, const CliWords& words) {
  constexpr std::string_view kRequires = " requires ";
  const std::size_t at = what.find(kRequires);
  if (at == std::string::npos) return what;
  return what.substr(0, at) + ": " + words.onlyGoesWith + " " + what.substr(at + kRequires.size());
}

// "--fps: At Most 1 required but received 2", "--fps: 1 required TEXT missing".
std::string wrongCount(const std::string& what, const CliWords& words) {
  const std::string option = optionOf(what);
  if (option.empty()) return what;
  const bool twice = what.find("At Most") != std::string::npos;
  return option + ": " + (twice ? words.givenTwice : words.needsValue);
}

// "A subcommand is required", "ARCHIVO is required".
std::string requiredMissing(const std::string& what, const CliWords& words) {
  constexpr std::string_view kIsRequired = " is required";
  if (what.rfind("A subcommand", 0) == 0) return words.noCommand;
  const std::size_t at = what.rfind(kIsRequired);
  if (at == std::string::npos || at + kIsRequired.size() != what.size()) return what;
  return std::string(words.missing) + " " + what.substr(0, at);
}

}  // namespace

std::string cliComplaint(const CLI::ParseError& error, const CLI::App& cli, const CliWords& words) {
  const std::string what = error.what();
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) return leftOver(cli, words);
  if (dynamic_cast<const CLI::RequiresError*>(&error) != nullptr) return withoutItsPartner(what, words);
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) return wrongCount(what, words);
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) return requiredMissing(what, words);
  return what;
}

}  // namespace mesarion::app
