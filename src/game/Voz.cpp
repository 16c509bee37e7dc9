#include "game/Voz.h"

#include "engine/Engine.h"
#include "common/Log.h"
#include "engine/Script.h"
#include "speech/GameCulture.h"
#include "speech/Speaker.h"

namespace mesarion::game::voz {

namespace {

speech::Speaker* speaker(const engine::Script& who) {
  speech::Speaker* s = who.engine().services().get<speech::Speaker>();
  if (s == nullptr) {
    // Static, so the warning is logged once per run of the program, whichever script asks first.
    static bool warned = false;
    if (!warned) engine::log::warning("No hay voz: el juego sigue en silencio");
    warned = true;
  }
  return s;
}

void decir(speech::Speaker& s, const std::optional<speech::Voice>& voice, const std::string& texto,
           engine::AudioSource* fuente, bool enSeguida = true) {
  s.speak(texto, fuente, voice, enSeguida, kRate, kPitch, kVolume, "", true);
}

}  // namespace

void decirConCultura(const engine::Script& who, const std::string& culture, const std::string& texto,
                     engine::AudioSource* fuente) {
  // Only the exact string "es" is replaced; "mx", for example, is passed on as it is.
  const std::string& wanted = culture == "es" ? speech::gameCulture() : culture;
  if (speech::Speaker* s = speaker(who)) decir(*s, s->getVoiceForCulture(wanted, 0, "", true), texto, fuente);
}

void decirDespuesConCultura(const engine::Script& who, const std::string& culture, const std::string& texto,
                            engine::AudioSource* fuente) {
  const std::string& wanted = culture == "es" ? speech::gameCulture() : culture;
  if (speech::Speaker* s = speaker(who)) decir(*s, s->getVoiceForCulture(wanted, 0, "", true), texto, fuente, false);
}

void decirConNombre(const engine::Script& who, const std::string& nombre, const std::string& texto,
                    engine::AudioSource* fuente) {
  if (speech::Speaker* s = speaker(who)) decir(*s, s->getVoiceForName(nombre, false), texto, fuente);
}

float duracion(const engine::Script& who, const std::string& texto) {
  speech::Speaker* s = speaker(who);
  return s != nullptr ? s->estimateSeconds(texto, kRate, kWordsPerMinute, kTimeFactor) : 0.0F;
}

}  // namespace mesarion::game::voz
