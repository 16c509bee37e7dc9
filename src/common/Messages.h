// The program's own messages in the user's language, read through gettext from the
// catalogue that app::initMessages binds at start-up. Here, below every module, so that
// any of them may say something to the user; before the binding (and in a locale that
// asks for no translation) each message is its English text. Any thread.
#pragma once

namespace mesarion {

// The gettext domain of the program's catalogues (LANG/LC_MESSAGES/mesarion.mo).
inline constexpr const char* kMessageDomain = "mesarion";

// The message in the user's language; the English text when there is no translation.
const char* tr(const char* english);

}  // namespace mesarion
