#include "navigation/ProgressBar.h"

#include "engine/Engine.h"
#include "common/Log.h"
#include "speech/Speaker.h"

namespace mesarion::navigation {

namespace {

// The fixed arguments of this explanation's request.
constexpr const char* kCultura = "mx";
constexpr int kVoiceIndex = 0;
constexpr const char* kSinCulturaAlterna = "";
constexpr bool kFuzzy = true;
constexpr bool kSpeakImmediately = true;
constexpr float kRate = 1.0F;
constexpr float kPitch = 1.0F;
constexpr float kVolume = 1.0F;
constexpr const char* kSinArchivo = "";
constexpr bool kForceMarkup = true;
constexpr float kWordsPerMinute = 175.0F;
constexpr float kTimeFactor = 0.9F;
// The words stay up a little longer than the voice's estimate, then go, so that
// they are never left on the menu.
constexpr float kTextoDespues = 1.0F;

}  // namespace

void ProgressBar::onFillingFrame() {
  if (TextLoading != nullptr) TextLoading->setShown(true);
}

void ProgressBar::beforeDone() {
  if (TextLoading != nullptr) TextLoading->setShown(false);
}

// A figure taken away before the end takes the loading text with it.
void ProgressBar::onEmptied() {
  if (TextLoading != nullptr) TextLoading->setShown(false);
}

void ProgressBar::Informacion() {
  if (auto* speaker = engine().services().get<speech::Speaker>()) {
    const auto voice = speaker->getVoiceForCulture(kCultura, kVoiceIndex, kSinCulturaAlterna, kFuzzy);
    speaker->speak(kExplicacionInterfaz, aud, voice, kSpeakImmediately, kRate, kPitch, kVolume, kSinArchivo,
                   kForceMarkup);
    if (textoExplicacion != nullptr) {
      textoExplicacion->setText(kExplicacionInterfaz);
      const float seconds = speaker->estimateSeconds(kExplicacionInterfaz, kRate, kWordsPerMinute, kTimeFactor);
      const std::uint64_t shown = ++explicaciones_;
      // Only the last explanation's routine takes its words away.
      startRoutine(seconds + kTextoDespues, [this, shown] {
        if (shown == explicaciones_ && textoExplicacion != nullptr) textoExplicacion->setText("");
      });
    }
  } else {
    engine::log::warning("No hay voz: no se puede explicar qué es una interfaz tangible");
  }
  stopFilling();
}

MESARION_SCRIPT(ProgressBar, MESARION_DWELL_FIELDS(ProgressBar), field("aud", &ProgressBar::aud),
                field("textoExplicacion", &ProgressBar::textoExplicacion),
                operation("Informacion", &ProgressBar::Informacion));

}  // namespace mesarion::navigation
