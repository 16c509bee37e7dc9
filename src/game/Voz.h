// The speech conventions every speaking script shares: the voices, the fixed
// arguments of each speak request and of each estimate. Main thread only.
#pragma once

#include <string>

namespace mesarion::engine {
class AudioSource;
class Script;
}  // namespace mesarion::engine

namespace mesarion::game::voz {

// Every estimate assumes this pace.
inline constexpr float kRate = 1.0F;
inline constexpr float kPitch = 1.0F;
inline constexpr float kVolume = 1.0F;
inline constexpr float kWordsPerMinute = 175.0F;
inline constexpr float kTimeFactor = 0.9F;

// Speaks with the voice picked anew for a culture ("es", "mx"); "es" stands for the
// game's culture (speech/GameCulture.h).
void decirConCultura(const engine::Script& who, const std::string& culture, const std::string& texto,
                     engine::AudioSource* fuente);
// The same, once what plays or waits on `fuente` has been said: a follow-up that
// must not cut off the line before it.
void decirDespuesConCultura(const engine::Script& who, const std::string& culture, const std::string& texto,
                            engine::AudioSource* fuente);
// Speaks with the voice picked anew by name, matching loosely.
void decirConNombre(const engine::Script& who, const std::string& nombre, const std::string& texto,
                    engine::AudioSource* fuente);
// The estimated speaking time in seconds: the only timing the game relies on.
float duracion(const engine::Script& who, const std::string& texto);

}  // namespace mesarion::game::voz
