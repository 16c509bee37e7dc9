#include "common/Messages.h"

#include <libintl.h>

namespace mesarion {

const char* tr(const char* english) { return dgettext(kMessageDomain, english); }

}  // namespace mesarion
