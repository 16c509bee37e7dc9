// The small speaking scripts of the exercise: the first-run instructions that
// start the exercise, a control that speaks a figure's name, and a test control
// that explains tangible interfaces. Main thread only.
#pragma once

#include <string>

#include "engine/AudioSource.h"
#include "engine/SceneObject.h"
#include "engine/ScriptRegistry.h"

namespace mesarion::game {

inline constexpr const char* kInstruccion = "Escucha la pregunta y arrastra tu respuesta dentro del círculo.";
inline constexpr const char* kInterfazTangible =
    "Una interfaz tangible es una interfaz de usuario en la cual una persona interactúa con información "
    "digital a través de objetos físicos.";

class DarIntrucciones : public engine::Script {
 public:
  engine::SceneObject* panelInstruccion = nullptr;
  engine::AudioSource* fuenteAudio = nullptr;

  void start() override;

 private:
  void reproducirVoz(const std::string& decirTexto);
  void MostrarExplicacion(float segundos);
};

class AudioTts : public engine::Script {
 public:
  std::string nombreFigura;

  void DecirNombre();
  void onHidden() override;
};

class PruebaBoton : public engine::Script {
 public:
  engine::AudioSource* aud = nullptr;

  void prueba();
  void onEnter(engine::Collider& other) override;

 private:
  void Informacion();
};

}  // namespace mesarion::game
