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
// The activity the level map shows and the exercise asks from, as chosen on the
// activity choice (or the map turned to another); absent: activity 1.
inline constexpr std::string_view ActividadMapa = "ActividadMapa";
// The page of the level map shown, and of the activity choice, from 0: a list
// longer than its screen is shown a page at a time.
inline constexpr std::string_view PaginaMapa = "PaginaMapa";
inline constexpr std::string_view PaginaActividades = "PaginaActividades";
// 1 while the exercise asks the questions of the child's review list; then
// nivelActividad holds the review row being asked, not a level.
inline constexpr std::string_view Repaso = "Repaso";
// The applied avatar: product id - 1.
inline constexpr std::string_view idAvatar = "idAvatar";

}  // namespace mesarion::data::keys
