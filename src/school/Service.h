// How a school server is named on the school's network (DNS-SD), shared by the
// server that announces itself and the tables that look for it.
#pragma once

namespace mesarion::school {

inline constexpr const char* kServiceType = "_mesarion-escuela._tcp";
// The TXT record's key for how to speak to the server: "esquema=http" or "esquema=https".
inline constexpr const char* kSchemeKey = "esquema";

}  // namespace mesarion::school
