// Scripts that record what the engine does to them, for the engine's own tests.
#pragma once

#include <string>
#include <vector>

#include "engine/Collider.h"
#include "engine/SceneObject.h"
#include "engine/Script.h"
#include "engine/ScriptRegistry.h"
#include "engine/Widgets.h"

namespace mesarion::testing {

// Every call, in order, as "<object>.<hook>[:<other>]".
inline std::vector<std::string>& journal() {
  // Built on the first call and shared by the whole program, because the function is inline. It
  // outlives each engine, so a test clears it just before the part it checks.
  static std::vector<std::string> calls;
  return calls;
}

// With a gap, as enumerations that dropped a value have.
enum class Paso { Quieto = 0, Andando = 1, Corriendo = 3 };

// Each hook writes to the journal through note(). The public fields are set from scene files.
class Probe : public engine::Script {
 public:
  void prepare() override { note("prepare"); }
  void start() override { note("start"); }
  void update(float) override {
    if (recordUpdates) note("update");
    // Comes after the note, so with both flags set the update is in the journal before the
    // exception leaves.
    if (throwInUpdate) throw std::runtime_error("probe failure");
  }
  void onEnter(engine::Collider& o) override { note("enter:" + o.sceneObject().name()); }
  void onStay(engine::Collider& o) override {
    if (recordStays) note("stay:" + o.sceneObject().name());
  }
  // Written as "exit", not as the hook's name.
  void onLeave(engine::Collider& o) override { note("exit:" + o.sceneObject().name()); }
  void onQuit() override { note("quit"); }

  void Pulsar() { note("click"); }

  bool recordUpdates = false;
  bool recordStays = true;
  bool throwInUpdate = false;
  int entero = 0;
  float real = 0;
  std::string texto;
  std::vector<int> lista;
  engine::SceneObject* objeto = nullptr;
  engine::Text* etiqueta = nullptr;
  engine::Picture dibujo;
  Paso paso = Paso::Quieto;
  engine::SceneRef escena;

 private:
  // A click on a Probe of the object Boton becomes "Boton.click".
  void note(const std::string& what) { journal().push_back(sceneObject().name() + "." + what); }
};

}  // namespace mesarion::testing

// Scene files may give a Paso field these numbers only: 3 is Corriendo, 2 falls in the gap and is
// refused. A new enumerator must be added here too.
template <>
struct mesarion::engine::SceneEnum<mesarion::testing::Paso> {
  using Paso = mesarion::testing::Paso;
  static constexpr Paso values[] = {Paso::Quieto, Paso::Andando, Paso::Corriendo};
};
