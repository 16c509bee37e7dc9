// The keys of the stored player settings, spelled exactly as stored (keys are
// case-sensitive). Constants only; any thread.
#pragma once

#include <string_view>

namespace mesarion::data::keys {

// Present once the first-run instructions have been given (value 1).
inline constexpr std::string_view PrimerIngreso = "PrimerIngreso";
// The player's money, 0 and up.
inline constexpr std::string_view DineroUsuario = "DineroUsuario";
// Evaluated answers, stopping at 3; 4 once the third-answer badge is granted.
inline constexpr std::string_view numeroActividades = "numeroActividades";
// The level being played: a Nivel of the Niveles table.
inline constexpr std::string_view nivelActividad = "nivelActividad";
// The activity chosen last; written, read by nothing.
inline constexpr std::string_view Actividad = "Actividad";
// The activity the level map shows and the exercise asks from, once the map has
// been turned to a teacher's own activity; absent: activity 1. (Actividad, which
// the menu writes, stays unread.)
inline constexpr std::string_view ActividadMapa = "ActividadMapa";
// The applied avatar: product id - 1.
inline constexpr std::string_view idAvatar = "idAvatar";

}  // namespace mesarion::data::keys
