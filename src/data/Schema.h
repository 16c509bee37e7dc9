// The game database as the code uses it: the file name, the tables and the
// columns that statements name, and the column positions that row readers rely
// on. assets/db/schema.sql lays the tables out to match. Constants only; any thread.
#pragma once

#include <string_view>

namespace mesarion::data::schema {

inline constexpr std::string_view kDatabaseFileName = "Mesarion.db";
// Folder of the packaged assets that holds the shipped database.
inline constexpr std::string_view kPackagedFolder = "db";

// Every question and level query asks for this activity.
inline constexpr int kActivity = 1;

// The question bank, one row per question.
namespace tabla_actividades {
inline constexpr std::string_view kTable = "TablaActividades";
inline constexpr std::string_view kPregunta = "Pregunta";
inline constexpr std::string_view kRespuesta = "Respuesta";
inline constexpr std::string_view kBadges = "Badges";
inline constexpr std::string_view kActividad = "Actividad";
inline constexpr std::string_view kNivelActividad = "NivelActividad";
// Positions in the row of the question select (Pregunta, Respuesta, Badges).
inline constexpr int kPosPregunta = 0;
inline constexpr int kPosRespuesta = 1;
inline constexpr int kPosBadges = 2;
inline constexpr std::string_view kDibujo = "Dibujo";
inline constexpr std::string_view kPista = "Pista";
// Positions in the row of the picture-and-hint select (Pregunta, Dibujo, Pista).
inline constexpr int kPosPreguntaDeDibujo = 0;
inline constexpr int kPosDibujo = 1;
inline constexpr int kPosPista = 2;
}  // namespace tabla_actividades

// The activities by number: (id, Nombre, Dibujo, Pista); Pista is the hint of
// its questions that have none of their own.
namespace actividades {
inline constexpr std::string_view kTable = "Actividades";
inline constexpr std::string_view kId = "id";
inline constexpr std::string_view kPista = "Pista";
}  // namespace actividades

// Level progress, one row per level: (key, Actividad, Estrellas, Nivel, Estado, Record).
namespace niveles {
inline constexpr std::string_view kTable = "Niveles";
inline constexpr std::string_view kActividad = "Actividad";
inline constexpr std::string_view kEstrellas = "Estrellas";
inline constexpr std::string_view kNivel = "Nivel";
inline constexpr std::string_view kEstado = "Estado";
inline constexpr std::string_view kRecord = "Record";
// Positions in a `select *` row.
inline constexpr int kPosEstrellas = 2;
inline constexpr int kPosNivel = 3;
inline constexpr int kPosEstado = 4;
// Stars a level can carry.
inline constexpr int kMaxEstrellas = 3;
}  // namespace niveles

// Badges, one row per badge: (id, name, description, picture number, Estado).
namespace rewards_user {
inline constexpr std::string_view kTable = "RewardsUser";
inline constexpr std::string_view kId = "id";
inline constexpr std::string_view kEstado = "Estado";
// Positions in a `select *` row.
inline constexpr int kPosId = 0;
inline constexpr int kPosNombre = 1;
inline constexpr int kPosDescripcion = 2;
inline constexpr int kPosImagen = 3;
inline constexpr int kPosEstado = 4;
}  // namespace rewards_user

// The store's avatars: (id, name, price, EstadoProducto).
namespace productos_tienda {
inline constexpr std::string_view kTable = "ProductosTienda";
inline constexpr std::string_view kId = "id";
inline constexpr std::string_view kEstadoProducto = "EstadoProducto";
// Positions in a `select *` row.
inline constexpr int kPosId = 0;
inline constexpr int kPosNombre = 1;
inline constexpr int kPosPrecio = 2;
inline constexpr int kPosEstadoProducto = 3;
// The store lists at most this many products.
inline constexpr int kListed = 5;
}  // namespace productos_tienda

// The version of the question bank: (id = 1, Version, Propia).
namespace contenido {
inline constexpr std::string_view kTable = "Contenido";
}  // namespace contenido

// The record of every answer given: (id, Momento, Perfil, Actividad, Nivel,
// Pregunta, Figura, Correcta).
namespace respuestas {
inline constexpr std::string_view kTable = "Respuestas";
}  // namespace respuestas

}  // namespace mesarion::data::schema
