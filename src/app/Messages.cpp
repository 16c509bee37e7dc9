#include "app/Messages.h"

#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <string_view>

namespace mesarion::app {

namespace {

// The first of these that is set names the language, as gettext reads them.
std::string_view wantedLanguage() {
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

}  // namespace

bool spanishWanted() {
  const std::string_view language = wantedLanguage();
  return language.substr(0, 2) == "es";
}

void initMessages(const std::filesystem::path& localeFolder) {
  if (!spanishWanted()) return;
  // gettext translates nothing in the "C" locale, and a machine need not have a
  // Spanish locale installed: C.UTF-8 is always there, and LANGUAGE picks the
  // catalogue. Numbers, dates and the rest stay as the program expects them.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  if (std::setlocale(LC_MESSAGES, "") == nullptr || std::string_view(std::setlocale(LC_MESSAGES, nullptr)) == "C") {
    std::setlocale(LC_MESSAGES, "C.UTF-8");
  }
  setenv("LANGUAGE", "es", 0);
  bindtextdomain(kMessageDomain, localeFolder.c_str());
  bind_textdomain_codeset(kMessageDomain, "UTF-8");
}

}  // namespace mesarion::app
