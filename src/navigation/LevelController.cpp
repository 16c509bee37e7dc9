#include "navigation/LevelController.h"

#include "data/ActivityShown.h"
#include "data/ComandoDB.h"
#include "data/PlayerKeys.h"
#include "data/Schema.h"
#include "data/Statements.h"
#include "common/Log.h"
#include "engine/Scene.h"
#include "data/DatabaseError.h"
#include "engine/Engine.h"
#include "navigation/GamePlay.h"
#include "navigation/Pages.h"
#include "navigation/TemplateShape.h"

namespace mesarion::navigation {

namespace niveles = data::schema::niveles;

namespace {

constexpr int kBloqueado = 0;
// These positions must match the order of the children in the button template.
constexpr std::size_t kChildFondo = 0;
constexpr std::size_t kChildNumero = 1;
constexpr std::size_t kChildEstrellas = 2;

}  // namespace

void LevelController::start() {
  TemplateShape::requireTemplate(*this, nivelHijo);
  TemplateShape::requireParent(*this, nivelHijo, padreNivel);
  const int actividad = actividadDelMapa();
  if (nombreActividad != nullptr) {
    try {
      nombreActividad->setText(data::ComandoDB::current().text(data::sql::activityName(actividad)));
    } catch (const data::DatabaseError& e) {
      engine::log::warning(std::string("La actividad no tiene nombre: ") + e.what());
    }
  }
  ComandoWhere("*", niveles::kTable, niveles::kActividad, "=", actividad);
}

int LevelController::actividadDelMapa() { return data::activityShown(engine().settings()); }

void LevelController::ComandoWhere(std::string_view item, std::string_view tabla, std::string_view campo,
                                   std::string_view comparador, std::int32_t dato) {
  struct Fila {
    int estrellas;
    int numero;
    int estado;
  };
  std::vector<Fila> filas;
  data::ComandoDB::current().select(data::sql::selectWhere(item, tabla, campo, comparador, dato),
                                    data::RowErrors::FormatOnly, [&](const data::Row& row) {
                                      const int estrellas = row.getInt32(niveles::kPosEstrellas);
                                      const int numero = row.getInt32(niveles::kPosNivel);
                                      const int estado = row.getInt32(niveles::kPosEstado);
                                      engine::log::debug(std::to_string(estrellas) + " - " + std::to_string(numero));
                                      filas.push_back({estrellas, numero, estado});
                                    });
  auto& settings = engine().settings();
  const Page page = pageOf(static_cast<int>(filas.size()), porPagina, settings.get(data::keys::PaginaMapa));
  // The page shown is stored, so that the next "more" goes on from it, round to the first.
  if (page.index != settings.get(data::keys::PaginaMapa)) settings.set(data::keys::PaginaMapa, page.index);
  int mostrados = 0;
  int abiertos = 0;
  for (int i = page.first; i < page.first + page.count; ++i) {
    const Fila& fila = filas[static_cast<std::size_t>(i)];
    nivel = fila.numero;
    ++mostrados;
    // Levels are numbered across activities; a child counts them from 1 in each.
    InstanceLevels(fila.numero, fila.estrellas, fila.estado, i + 1);
    if (fila.estado != kBloqueado) ++abiertos;
  }
  if (masNiveles != nullptr) masNiveles->setShown(page.more);
  // The map as a whole in one line; each row's is for debugging.
  engine::log::info("Mapa (" + std::string(campo) + " " + std::string(comparador) + " " + std::to_string(dato) +
                    "): " + std::to_string(mostrados) + " niveles, abiertos " + std::to_string(abiertos));
}

void LevelController::InstanceLevels(int nivelBoton, int estrellas, int estado, int numeroMostrado) {
  TemplateShape::requireParent(*this, nivelHijo, padreNivel);
  engine::SceneObject& boton = scene().instantiate(nivelHijo, *padreNivel);
  const TemplateShape shape(*this, nivelHijo, boton);
  auto& widget = shape.on<engine::Button>(boton, "button widget");
  auto& fondo = shape.on<engine::Image>(shape.child(kChildFondo), "image widget (the lock)");
  auto& numero = shape.on<engine::Text>(shape.child(kChildNumero), "text widget (the level number)");
  auto& estrellasImagen = shape.on<engine::Image>(shape.child(kChildEstrellas), "image widget (the stars)");
  auto& selector = shape.within<GamePlay>(boton, "GamePlay selector");
  // The number is written to the first text met from the root: it must be child 1's.
  if (boton.findInChildren<engine::Text>() != &numero) {
    shape.fail("has a text widget before child 1's, where the level number goes");
  }

  if (estado != kBloqueado) {
    numero.setText(std::to_string(numeroMostrado > 0 ? numeroMostrado : nivelBoton));
    if (estrellas < 0 || static_cast<std::size_t>(estrellas) >= Estrellas.size()) {
      engine::log::error("El nivel " + std::to_string(nivelBoton) + " tiene " + std::to_string(estrellas) +
                         " estrellas; no hay dibujo para ese número");
    } else {
      estrellasImagen.picture = Estrellas[static_cast<std::size_t>(estrellas)];
    }
    selector.nivel = nivelBoton;
  } else {
    widget.setEnabled(false);
    numero.setEnabled(false);
    estrellasImagen.setEnabled(false);
    fondo.picture = candado;
    // Resting a figure on a lock must not start a level.
    selector.setEnabled(false);
  }
  boton.scale = {1, 1, 1};
}

MESARION_SCRIPT(LevelController, field("nivelHijo", &LevelController::nivelHijo),
                field("padreNivel", &LevelController::padreNivel), field("candado", &LevelController::candado),
                field("Estrellas", &LevelController::Estrellas), field("porPagina", &LevelController::porPagina),
                field("masNiveles", &LevelController::masNiveles),
                field("nombreActividad", &LevelController::nombreActividad));

}  // namespace mesarion::navigation
