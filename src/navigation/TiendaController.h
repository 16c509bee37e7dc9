// The store: when its scene starts it lists up to five products as cards made
// from a template under a container, and shows the money. A card's buy control
// buys the product (charging its price, marking its row) or, once bought, applies
// it as the avatar. Holds references to widgets of its scene. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AudioSource.h"
#include "engine/SceneObject.h"
#include "engine/ScriptRegistry.h"
#include "engine/Widgets.h"

namespace mesarion::navigation {

class TiendaController : public engine::Script {
 public:
  // The store of the loaded scene; nullptr when none.
  static inline TiendaController* instance = nullptr;

  // The name (and label) of a bought product's control.
  static constexpr const char* kAplicar = "Aplicar";

  // Set in the scene.
  std::vector<engine::Picture> productoImagen;
  engine::Text* DineroUsuario = nullptr;
  std::string nivelHijo;
  engine::SceneObject* padreNivel = nullptr;
  // Where every use of a card is answered, in words and aloud.
  engine::Text* mensaje = nullptr;
  engine::AudioSource* fuenteAudio = nullptr;

  // What is said; the words shown carry a sign and a colour of their own besides.
  static constexpr const char* kYaEsTuyo = "¡Ya es tuyo!";
  static constexpr const char* kAplicado = "¡Ahora usas este avatar!";
  static constexpr const char* kNoSeGuardo = "No se pudo guardar la compra. Tus monedas siguen ahí.";
  // "Aún no. Te faltan N monedas" (one coin: "Aún no. Te falta 1 moneda").
  static std::string faltan(std::int32_t monedas);

  // A use that went through is green with a tick; one that did not is warm with a
  // cross, so neither is told by its colour alone.
  enum class Respuesta { Hecho, Rechazo };
  static constexpr const char* kSignoHecho = "\u2714";
  static constexpr const char* kSignoRechazo = "\u2718";
  static constexpr engine::Color kColorHecho{40, 110, 40, 255};
  static constexpr engine::Color kColorRechazo{190, 70, 20, 255};
  // The words shown for an answer: its sign, then what is said.
  static std::string mostrado(Respuesta tipo, const std::string& texto);

  void prepare() override;
  // Lists the products and shows the money (ComandoDB opened the database in prepare).
  void start() override;
  void onRemoved() override;

  // Runs "select <item> from <tabla> LIMIT 5" and makes a card per row. A row that
  // fails (a value that cannot be read, a product number without a picture) is
  // logged and the next follows; a card template without its shape ends the list.
  void ComandoSelect(std::string_view item, std::string_view tabla);
  // Makes one product card.
  void InstanceLevels(int id, const std::string& nombre, int precio, int estado);
  // Buys the product when the control just used is not yet "Aplicar" and the money
  // covers the price; applies it as the avatar when it is. Needs the control that
  // was used: with none selected it warns and changes nothing.
  void ComprarProducto(int costo, int id, engine::SceneObject* producto);
  // Marks product `id` bought in the database.
  void UPDATE(std::int32_t id);

 private:
  void responder(Respuesta tipo, const std::string& texto);
};

}  // namespace mesarion::navigation
