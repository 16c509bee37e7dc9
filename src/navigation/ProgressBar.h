// The target that explains, in speech, what a tangible interface is: while it
// fills it shows its loading text; when full it hides that text and speaks once,
// showing the words only while they are spoken, then waits for the figure to be
// taken away and rested again. Holds references
// to objects of its scene. Main thread only.
#pragma once

#include <cstdint>

#include "engine/AudioSource.h"
#include "engine/ScriptRegistry.h"
#include "engine/Widgets.h"
#include "navigation/DwellSelector.h"

namespace mesarion::navigation {

// What a tangible table is, told so that a six-year-old follows it.
inline constexpr const char* kExplicacionInterfaz = "Juegas con figuras de verdad: la mesa ve dónde las pones.";

class ProgressBar : public DwellSelector {
 public:
  // Set in the scene: where the explanation plays, and where it is shown in
  // words while it is spoken.
  engine::AudioSource* aud = nullptr;
  engine::Text* textoExplicacion = nullptr;

  // Speaks the explanation with the Latin-American voice, then stops the filling.
  void Informacion();

 protected:
  void onFillingFrame() override;
  void beforeDone() override;
  void onEmptied() override;
  void onComplete() override { Informacion(); }

 private:
  MESARION_SCRIPT_ACCESS(ProgressBar);

  std::uint64_t explicaciones_ = 0;
};

}  // namespace mesarion::navigation
