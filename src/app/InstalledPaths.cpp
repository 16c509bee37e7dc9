/*
 * Gives constant text for both build-tree folders, looking nothing up.
 */
#include "app/BuildTreePaths.h"

namespace mesarion::app {

const char* buildTreeAssets() { return ""; }
const char* buildTreeLocale() { return ""; }

}  // namespace mesarion::app
