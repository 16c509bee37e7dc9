/*
 * Returns two folder paths that are fixed at build time.
 */
#include "app/BuildTreePaths.h"

namespace mesarion::app {

const char* buildTreeAssets() { return MESARION_BUILD_ASSETS; }
const char* buildTreeLocale() { return MESARION_BUILD_LOCALE; }

}  // namespace mesarion::app
