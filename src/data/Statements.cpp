#include "data/Statements.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "data/Schema.h"

namespace mesarion::data::sql {

namespace {

// Plain ASCII ranges, independent of the locale; an accented letter or ñ is refused.
bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

// A table or column name: letters, digits and '_', not starting with a digit.
std::string_view name(std::string_view word, std::string_view role) {
  if (word.empty() || !isNameStart(word.front()) || !std::all_of(word.begin(), word.end(), isNameChar)) {
    throw std::invalid_argument("'" + std::string(word) + "' is not a plain SQL name for the " + std::string(role));
  }
  return word;
}

std::string_view item(std::string_view word) { return word == "*" ? word : name(word, "selected item"); }

std::string_view comparator(std::string_view word) {
  static constexpr std::array<std::string_view, 8> kAllowed{"=", "==", "!=", "<>", "<", "<=", ">", ">="};
  if (std::find(kAllowed.begin(), kAllowed.end(), word) == kAllowed.end()) {
    throw std::invalid_argument("'" + std::string(word) + "' is not a comparator");
  }
  return word;
}

std::string join(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (std::string_view piece : pieces) text += piece;
  return text;
}

}  // namespace

std::string selectWhereAnd(std::string_view item1, std::string_view item2, std::string_view item3,
                           std::string_view tabla, std::string_view campo1, std::string_view comparador1,
                           std::int32_t dato1, std::string_view campo2, std::string_view comparador2,
                           std::int32_t dato2) {
  const std::string d1 = std::to_string(dato1);
  const std::string d2 = std::to_string(dato2);
  return join({"select ", item(item1), ",", item(item2), ",", item(item3), " from ", name(tabla, "table"), " where ",
               name(campo1, "column"), " ", comparator(comparador1), " '", d1, "' and ", name(campo2, "column"), " ",
               comparator(comparador2), d2});
}

std::string selectWhere(std::string_view itemWord, std::string_view tabla, std::string_view campo,
                        std::string_view comparador, std::int32_t dato) {
  const std::string d = std::to_string(dato);
  return join({"select ", item(itemWord), " from ", name(tabla, "table"), " where ", name(campo, "column"), " ",
               comparator(comparador), " ", d});
}

std::string selectFirstFive(std::string_view itemWord, std::string_view tabla) {
  // Without an ORDER BY, SQL promises no particular five rows. The 5 is written out apart from
  // productos_tienda::kListed, so the two must change together.
  return join({"select ", item(itemWord), " from ", name(tabla, "table"), " LIMIT 5"});
}

std::string questionOfLevel(std::int32_t nivel) { return questionOfLevel(nivel, schema::kActivity); }

std::string questionOfLevel(std::int32_t nivel, std::int32_t actividad) {
  namespace t = schema::tabla_actividades;
  return selectWhereAnd(t::kPregunta, t::kRespuesta, t::kBadges, t::kTable, t::kActividad, "=", actividad,
                        t::kNivelActividad, "=", nivel);
}

std::string pictureAndHintOfLevel(std::int32_t nivel, std::int32_t actividad) {
  namespace t = schema::tabla_actividades;
  namespace a = schema::actividades;
  const std::string q = std::string(t::kTable) + ".";
  const std::string act = std::string(a::kTable) + ".";
  return join({"select ",
               q,
               t::kPregunta,
               ",",
               q,
               t::kDibujo,
               ",coalesce(nullif(",
               q,
               t::kPista,
               ",''),",
               act,
               a::kPista,
               ",'') from ",
               t::kTable,
               " left join ",
               a::kTable,
               " on ",
               act,
               a::kId,
               " = ",
               q,
               t::kActividad,
               " where ",
               q,
               t::kActividad,
               " = ",
               std::to_string(actividad),
               " and ",
               q,
               t::kNivelActividad,
               " = ",
               std::to_string(nivel)});
}

std::string levelNumberInActivity(std::int32_t actividad, std::int32_t nivel) {
  return "SELECT count(*) FROM Niveles WHERE Actividad = " + std::to_string(actividad) +
         " AND Nivel <= " + std::to_string(nivel);
}

std::string countOtherActivities(std::int32_t actividad) {
  return "SELECT count(DISTINCT Actividad) FROM Niveles WHERE Actividad <> " + std::to_string(actividad);
}

std::string nextActivity(std::int32_t actividad) {
  return "SELECT coalesce((SELECT min(Actividad) FROM Niveles WHERE Actividad > " + std::to_string(actividad) +
         "), (SELECT min(Actividad) FROM Niveles))";
}

std::string countQuestionsOfLevel(std::int32_t nivel) { return countQuestionsOfLevel(nivel, schema::kActivity); }

std::string countQuestionsOfLevel(std::int32_t nivel, std::int32_t actividad) {
  namespace t = schema::tabla_actividades;
  std::string sql = "select count(*) from ";
  sql.append(t::kTable).append(" where ").append(t::kActividad).append(" = '");
  sql.append(std::to_string(actividad)).append("' and ").append(t::kNivelActividad).append(" = ");
  return sql + std::to_string(nivel);
}

// Overwrites stars and record without comparing them with the old ones, so a lower result replaces
// a higher one. The row is found by Nivel alone, so that number must be unique across activities.
std::string saveLevelResult(std::int32_t estrellas, std::int32_t record, std::int32_t nivel) {
  const std::string s = std::to_string(estrellas);
  const std::string p = std::to_string(record);
  const std::string n = std::to_string(nivel);
  return join({"update Niveles SET Estrellas = ", s, " , Estado = 1 ,  Record = ", p, " where Nivel = ", n});
}

std::string saveBestLevelResult(std::int32_t estrellas, std::int32_t record, std::int32_t nivel) {
  const std::string s = std::to_string(estrellas);
  const std::string p = std::to_string(record);
  const std::string n = std::to_string(nivel);
  return join({"update Niveles SET Estrellas = max(Estrellas, ", s, ") , Estado = 1 ,  Record = max(Record, ", p,
               ") where Nivel = ", n});
}

std::string unlockLevel(std::int32_t nivel) {
  // Stars and record stay as they are; a number with no row changes nothing.
  return "update Niveles SET Estado = 1 where Nivel = " + std::to_string(nivel);
}

std::string levelsOfActivity1() { return levelsOfActivity(schema::kActivity); }

std::string levelsOfActivity(std::int32_t actividad) {
  namespace n = schema::niveles;
  return selectWhere("*", n::kTable, n::kActividad, "=", actividad);
}

std::string activitiesToChoose() {
  return "SELECT n.Actividad, coalesce(a.Nombre, 'Actividad ' || n.Actividad), coalesce(a.Dibujo, '') "
         "FROM (SELECT DISTINCT Actividad FROM Niveles) n LEFT JOIN Actividades a ON a.id = n.Actividad "
         "ORDER BY n.Actividad";
}

std::string activitiesToChooseWithoutNames() {
  return "SELECT DISTINCT Actividad, 'Actividad ' || Actividad, '' FROM Niveles ORDER BY Actividad";
}

std::string activityName(std::int32_t actividad) {
  const std::string n = std::to_string(actividad);
  return "SELECT coalesce((SELECT Nombre FROM Actividades WHERE id = " + n + "), 'Actividad " + n + "')";
}

std::string reviewQuestion(std::int32_t id) {
  return "SELECT Pregunta, Respuesta, 0 FROM Repaso WHERE id = " + std::to_string(id);
}
std::string reviewActivity(std::int32_t id) { return "SELECT Actividad FROM Repaso WHERE id = " + std::to_string(id); }
std::string countReview() { return "SELECT count(*) FROM Repaso"; }
std::string firstReview() { return "SELECT coalesce(min(id), 0) FROM Repaso"; }
std::string nextReview(std::int32_t id) {
  return "SELECT coalesce(min(id), 0) FROM Repaso WHERE id > " + std::to_string(id);
}

std::string pictureAndHintOfReview(std::int32_t id) {
  return "SELECT q.Pregunta, q.Dibujo, CASE WHEN q.Pista <> '' THEN q.Pista ELSE coalesce(a.Pista, '') END "
         "FROM Repaso q LEFT JOIN Actividades a ON a.id = q.Actividad WHERE q.id = " +
         std::to_string(id);
}

std::string earnedBadges() {
  namespace r = schema::rewards_user;
  return selectWhere("*", r::kTable, r::kEstado, "=", 1);
}

// These counts span every activity in Niveles, unlike levelsOfActivity1, and the first is 0 for an
// empty table.
std::string countAllLevels() { return "SELECT count(*) FROM Niveles"; }
std::string countStarredLevels() { return "SELECT count(*) FROM Niveles WHERE Estrellas >= 1"; }
std::string countPerfectLevels() { return "SELECT count(*) FROM Niveles WHERE Estrellas == 3"; }

std::string badgeById(std::int32_t id) {
  namespace r = schema::rewards_user;
  return selectWhere("*", r::kTable, r::kId, "=", id);
}

std::string grantBadge(std::int32_t id) { return "update RewardsUser SET Estado = 1 where Id = " + std::to_string(id); }

std::string firstProducts() { return selectFirstFive("*", schema::productos_tienda::kTable); }

// Marks the product only; the price is taken separately, after this update and within the same
// transaction.
std::string buyProduct(std::int32_t id) {
  return "update ProductosTienda SET EstadoProducto = 1 where id = " + std::to_string(id);
}

}  // namespace mesarion::data::sql
