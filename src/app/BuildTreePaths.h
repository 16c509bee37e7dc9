// The folders of the build tree, known only to the program that runs from the build
// tree. The installed program is linked with empty ones, so it never holds a path of
// the machine that built it and finds its files from where it lies.
#pragma once

namespace mesarion::app {

// Both empty in an installed program.
const char* buildTreeAssets();
// The compiled translations (LANG/LC_MESSAGES/mesarion.mo).
const char* buildTreeLocale();

}  // namespace mesarion::app
