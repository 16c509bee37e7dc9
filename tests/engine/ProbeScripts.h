// Scripts that record what the engine does to them, for the engine's own tests.
#pragma once

#include <string>
#include <vector>

#include "engine/BoxCollider2D.h"
#include "engine/GameObject.h"
#include "engine/Script.h"
#include "engine/Widgets.h"

namespace mesarion::testing {

// Every call, in order, as "<object>.<hook>[:<other>]".
inline std::vector<std::string>& journal() {
  static std::vector<std::string> calls;
  return calls;
}

class Probe : public engine::Script {
 public:
  void awake() override { note("awake"); }
  void start() override { note("start"); }
  void update(float) override {
    if (recordUpdates) note("update");
    if (throwInUpdate) throw std::runtime_error("probe failure");
  }
  void onTriggerEnter(engine::BoxCollider2D& o) override { note("enter:" + o.gameObject().name()); }
  void onTriggerStay(engine::BoxCollider2D& o) override {
    if (recordStays) note("stay:" + o.gameObject().name());
  }
  void onTriggerExit(engine::BoxCollider2D& o) override { note("exit:" + o.gameObject().name()); }
  void onApplicationQuit() override { note("quit"); }

  void Pulsar() { note("click"); }

  bool recordUpdates = false;
  bool recordStays = true;
  bool throwInUpdate = false;
  int entero = 0;
  float real = 0;
  std::string texto;
  std::vector<int> lista;
  engine::GameObject* objeto = nullptr;
  engine::Text* etiqueta = nullptr;
  engine::Picture dibujo;

 private:
  void note(const std::string& what) { journal().push_back(gameObject().name() + "." + what); }
};

}  // namespace mesarion::testing
