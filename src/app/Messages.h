// The program's own messages (--help, --version, start-up errors) in the user's
// language: Spanish when the locale asks for it (LANGUAGE, LC_ALL, LC_MESSAGES or
// LANG begins with "es"), English otherwise. The catalogue is made from po/es.po by
// msgfmt at build time and read through gettext. Main thread, at start-up.
#pragma once

#include <filesystem>
#include <string>

#include "common/Messages.h"

namespace mesarion::app {

// Binds the catalogue in `localeFolder` (LANG/LC_MESSAGES/mesarion.mo). The game
// itself keeps the "C" conventions for numbers, so only the messages change.
void initMessages(const std::filesystem::path& localeFolder);

using mesarion::tr;

// True when the environment asks for Spanish messages.
bool spanishWanted();

}  // namespace mesarion::app
