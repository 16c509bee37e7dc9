#include "navigation/ElegirActividad.h"

#include <algorithm>
#include <vector>

#include "common/Log.h"
#include "data/ComandoDB.h"
#include "data/DatabaseError.h"
#include "data/PlayerKeys.h"
#include "data/Statements.h"
#include "engine/Engine.h"
#include "engine/Scene.h"
#include "engine/SceneLoader.h"
#include "navigation/ActivitySelectLevels.h"
#include "navigation/Pages.h"
#include "navigation/TemplateShape.h"

namespace mesarion::navigation {

namespace {

constexpr std::size_t kChildIcono = 0;
constexpr std::size_t kChildNombre = 3;

struct Fila {
  int actividad = 0;
  std::string nombre;
  std::string dibujo;
};

// A picture name from the file names a picture of the game's art, never a path.
bool isPictureName(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

std::vector<Fila> leerActividades() {
  std::vector<Fila> filas;
  const auto leer = [&](const data::Row& row) {
    filas.push_back({row.getInt32(0), row.getString(1), row.getString(2)});
  };
  auto& db = data::ComandoDB::current();
  try {
    db.select(data::sql::activitiesToChoose(), data::RowErrors::FormatOnly, leer);
  } catch (const data::DatabaseError& e) {
    // A file whose layout step has not run yet still lists its activities, by number.
    engine::log::warning(std::string("Las actividades no tienen nombre: ") + e.what());
    filas.clear();
    db.select(data::sql::activitiesToChooseWithoutNames(), data::RowErrors::FormatOnly, leer);
  }
  return filas;
}

}  // namespace

void ElegirActividad::start() {
  TemplateShape::requireTemplate(*this, actividadHijo);
  TemplateShape::requireParent(*this, actividadHijo, padreActividad);
  const std::vector<Fila> filas = leerActividades();
  auto& settings = engine().settings();
  const Page page = pageOf(static_cast<int>(filas.size()), porPagina, settings.get(data::keys::PaginaActividades));
  if (page.index != settings.get(data::keys::PaginaActividades))
    settings.set(data::keys::PaginaActividades, page.index);
  for (int i = page.first; i < page.first + page.count; ++i) {
    const Fila& fila = filas[static_cast<std::size_t>(i)];
    InstanceActividad(fila.actividad, fila.nombre, fila.dibujo);
  }
  if (masActividades != nullptr) masActividades->setShown(page.more);
  engine::log::info("Actividades: " + std::to_string(filas.size()) + ", página " + std::to_string(page.index + 1));
}

engine::Picture ElegirActividad::dibujoDe(const std::string& nombre) const {
  if (isPictureName(nombre) && engine::pictureFileExists(engine().platform().assetsFolder(), nombre)) {
    return engine::Picture{nombre};
  }
  if (!nombre.empty()) engine::log::warning("No hay dibujo «" + nombre + "» para una actividad");
  return dibujoPorOmision;
}

void ElegirActividad::InstanceActividad(int actividad, const std::string& nombre, const std::string& dibujo) {
  TemplateShape::requireParent(*this, actividadHijo, padreActividad);
  engine::SceneObject& boton = scene().instantiate(actividadHijo, *padreActividad);
  const TemplateShape shape(*this, actividadHijo, boton);
  auto& icono = shape.on<engine::Image>(shape.child(kChildIcono), "image widget (the activity's picture)");
  auto& texto = shape.on<engine::Text>(shape.child(kChildNombre), "text widget (the activity's name)");
  auto& selector = shape.within<ActivitySelectLevels>(boton, "ActivitySelectLevels selector");
  icono.picture = dibujoDe(dibujo);
  texto.setText(nombre);
  selector.Actividad = actividad;
  boton.scale = {1, 1, 1};
}

MESARION_SCRIPT(ElegirActividad, field("actividadHijo", &ElegirActividad::actividadHijo),
                field("padreActividad", &ElegirActividad::padreActividad),
                field("porPagina", &ElegirActividad::porPagina),
                field("masActividades", &ElegirActividad::masActividades),
                field("dibujoPorOmision", &ElegirActividad::dibujoPorOmision));

}  // namespace mesarion::navigation
