#include "navigation/TiendaController.h"

#include <cstdint>

#include "data/ComandoDB.h"
#include "data/PlayerKeys.h"
#include "data/Schema.h"
#include "data/Statements.h"
#include "data/StorePurchase.h"
#include "engine/Engine.h"
#include "common/Log.h"
#include "engine/Scene.h"
#include "navigation/Comprar.h"
#include "navigation/TemplateShape.h"
#include "speech/GameCulture.h"
#include "speech/Speaker.h"

namespace mesarion::navigation {

namespace productos = data::schema::productos_tienda;
namespace log = engine::log;

namespace {

// The value of a row's state column that marks a product as bought.
constexpr int kComprado = 1;
constexpr std::size_t kChildComprar = 0;
constexpr std::size_t kChildPrecio = 1;
constexpr std::size_t kChildImagen = 2;

void markBought(engine::SceneObject& control) {
  if (auto* label = control.findInChildren<engine::Text>()) label->setText(TiendaController::kAplicar);
  control.setName(TiendaController::kAplicar);
}

}  // namespace

std::string TiendaController::faltan(std::int32_t monedas) {
  if (monedas == 1) return "Aún no. Te falta 1 moneda";
  return "Aún no. Te faltan " + std::to_string(monedas) + " monedas";
}

std::string TiendaController::mostrado(Respuesta tipo, const std::string& texto) {
  return std::string(tipo == Respuesta::Hecho ? kSignoHecho : kSignoRechazo) + " " + texto;
}

void TiendaController::responder(Respuesta tipo, const std::string& texto) {
  if (mensaje != nullptr) {
    mensaje->setText(mostrado(tipo, texto));
    mensaje->color = tipo == Respuesta::Hecho ? kColorHecho : kColorRechazo;
  }
  auto* speaker = engine().services().get<speech::Speaker>();
  if (speaker == nullptr) return;
  // The game's own line: in the classroom's voice.
  const auto voz = speaker->getVoiceForCulture(speech::gameCulture(), 0, "", true);
  speaker->speak(texto, fuenteAudio, voz, true, 1.0F, 1.0F, 1.0F, "", true);
}

void TiendaController::prepare() { instance = this; }

void TiendaController::onRemoved() {
  // Clears the pointer only while it still names this store, so a store prepared before this one
  // is removed keeps its place.
  if (instance == this) instance = nullptr;
}

void TiendaController::start() {
  // Both checks come before the query, so a wrong name or a missing container is reported even
  // when the table has no rows.
  TemplateShape::requireTemplate(*this, nivelHijo);
  TemplateShape::requireParent(*this, nivelHijo, padreNivel);
  ComandoSelect("*", productos::kTable);
  if (DineroUsuario != nullptr) {
    DineroUsuario->setText(std::to_string(engine().settings().get(data::keys::DineroUsuario)));
  }
}

void TiendaController::ComandoSelect(std::string_view item, std::string_view tabla) {
  data::ComandoDB::current().select(data::sql::selectFirstFive(item, tabla), data::RowErrors::FormatOnly,
                                    [this](const data::Row& row) {
                                      try {
                                        const int id = row.getInt32(productos::kPosId);
                                        const std::string nombre = row.getString(productos::kPosNombre);
                                        const int precio = row.getInt32(productos::kPosPrecio);
                                        const int estado = row.getInt32(productos::kPosEstadoProducto);
                                        log::debug(std::to_string(id) + " - " + nombre + " - " +
                                                   std::to_string(precio) + " - " + std::to_string(estado));
                                        InstanceLevels(id, nombre, precio, estado);
                                      } catch (const engine::SceneError&) {
                                        // A card template without its shape would fail on every row alike.
                                        throw;
                                      } catch (const std::exception& e) {
                                        log::info(e.what());
                                      }
                                    });
}

void TiendaController::InstanceLevels(int id, const std::string& /*nombre*/, int precio, int estado) {
  if (id < 1 || static_cast<std::size_t>(id) > productoImagen.size()) {
    log::error("El producto " + std::to_string(id) + " no tiene dibujo en la tienda (hay " +
               std::to_string(productoImagen.size()) + "); no se muestra");
    return;
  }
  TemplateShape::requireParent(*this, nivelHijo, padreNivel);
  engine::SceneObject& tarjeta = scene().instantiate(nivelHijo, *padreNivel);
  const TemplateShape shape(*this, nivelHijo, tarjeta);
  engine::SceneObject& control = shape.child(kChildComprar);
  auto& comprar = shape.on<Comprar>(control, "Comprar script (the buy control)");
  shape.within<engine::Text>(control, "text widget (the buy control's label)");
  auto& precioTexto = shape.within<engine::Text>(shape.child(kChildPrecio), "text widget (the price)");
  auto& imagen = shape.on<engine::Image>(shape.child(kChildImagen), "image widget (the product picture)");

  tarjeta.scale = {1, 1, 1};
  if (estado == kComprado) markBought(control);
  precioTexto.setText(std::to_string(precio));
  imagen.picture = productoImagen[static_cast<std::size_t>(id) - 1];
  comprar.costo = precio;
  comprar.id = id - 1;
}

void TiendaController::ComprarProducto(int costo, int id, engine::SceneObject* producto) {
  log::debug("PRODUCTO ENTRO");
  const engine::SceneObject* usado = engine().selectedObject();
  if (usado == nullptr) {
    log::warning("Compra sin control seleccionado: no se cambia nada");
    return;
  }
  if (id < 0 || static_cast<std::size_t>(id) >= productoImagen.size()) {
    log::error("El avatar " + std::to_string(id) + " no existe en la tienda (hay " +
               std::to_string(productoImagen.size()) + ")");
    return;
  }
  if (costo < 0) {
    log::error("El producto " + std::to_string(id + 1) + " tiene un precio negativo (" + std::to_string(costo) + ")");
    return;
  }
  // Decided on the name before any change: one use buys, the next applies.
  const bool aplicar = usado->name() == kAplicar;
  auto& settings = engine().settings();
  if (aplicar) {
    settings.set(data::keys::idAvatar, id);
    log::info("Avatar en uso: " + std::to_string(id + 1));
    responder(Respuesta::Hecho, kAplicado);
    return;
  }
  data::StorePurchase compra;
  try {
    compra = data::buyProduct(data::ComandoDB::current(), settings, id + 1, costo);
  } catch (const std::exception& e) {
    log::error("La compra del producto " + std::to_string(id + 1) + " no se guardó: " + e.what());
    responder(Respuesta::Rechazo, kNoSeGuardo);
    return;
  }
  if (compra.outcome == data::StorePurchase::Outcome::NotEnoughMoney) {
    log::info("Producto " + std::to_string(id + 1) + " no comprado: faltan " + std::to_string(compra.missing) +
              " monedas");
    responder(Respuesta::Rechazo, faltan(compra.missing));
    return;
  }
  if (DineroUsuario != nullptr) DineroUsuario->setText(std::to_string(compra.balance));
  log::debug("El id es: " + std::to_string(id));
  if (producto != nullptr) markBought(*producto);
  log::info("Producto " + std::to_string(id + 1) + " comprado por " + std::to_string(costo) + " monedas; quedan " +
            std::to_string(compra.balance));
  responder(Respuesta::Hecho, kYaEsTuyo);
}

// Passes the number on as given, so it has to be the one-based product number, not a control's id.
// ComprarProducto does not go through here.
void TiendaController::UPDATE(std::int32_t id) { data::ComandoDB::current().update(data::sql::buyProduct(id)); }

MESARION_SCRIPT(TiendaController, field("productoImagen", &TiendaController::productoImagen),
                field("DineroUsuario", &TiendaController::DineroUsuario),
                field("nivelHijo", &TiendaController::nivelHijo), field("padreNivel", &TiendaController::padreNivel),
                field("mensaje", &TiendaController::mensaje), field("fuenteAudio", &TiendaController::fuenteAudio));

}  // namespace mesarion::navigation
