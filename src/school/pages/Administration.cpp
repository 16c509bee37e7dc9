#include "school/pages/Administration.h"

namespace mesarion::school::pages {

namespace {

Cell text(const pg::Result& r, int row, int column) { return Cell{r.text(row, column), false, {}}; }

}  // namespace

Table teachersTable(pg::Connection& db) {
  const pg::Result r = db.exec(
      "SELECT d.nombre, d.administrador,"
      " coalesce(string_agg(c.nombre, ', ' ORDER BY c.nombre), ''), to_char(d.creado, 'DD/MM/YYYY')"
      " FROM docentes d LEFT JOIN docentes_clases dc ON dc.docente = d.id LEFT JOIN clases c ON c.id = dc.clase"
      " GROUP BY d.id ORDER BY d.nombre");
  Table t;
  t.id = "docentes";
  t.title = "Docentes";
  t.columns = {"Nombre", "Administra", "Clases", "Desde"};
  t.empty = "Todavía no hay docentes.";
  for (int i = 0; i < r.rows(); ++i) {
    t.add({text(r, i, 0), Cell{r.boolean(i, 1) ? "sí" : "no", false, {}}, text(r, i, 2), text(r, i, 3)});
  }
  return t;
}

Table tablesTable(pg::Connection& db) {
  const pg::Result r = db.exec(
      "SELECT nombre, revocada IS NULL, coalesce(to_char(vista, 'DD/MM/YYYY HH24:MI'), 'nunca'),"
      " to_char(creada, 'DD/MM/YYYY') FROM mesas ORDER BY nombre");
  Table t;
  t.id = "mesas";
  t.title = "Mesas";
  t.columns = {"Nombre", "Estado", "Última conexión", "Inscrita"};
  t.empty = "Todavía no hay ninguna mesa inscrita.";
  for (int i = 0; i < r.rows(); ++i) {
    const bool inUse = r.boolean(i, 1);
    t.add({text(r, i, 0), Cell{inUse ? "✓ En uso" : "✗ Revocada", false, {}}, text(r, i, 2), text(r, i, 3)});
  }
  return t;
}

Table classesTable(pg::Connection& db) {
  const pg::Result r = db.exec(
      "SELECT c.id, c.nombre, (SELECT count(*) FROM alumnos a WHERE a.clase = c.id),"
      " coalesce((SELECT string_agg(d.nombre, ', ' ORDER BY d.nombre) FROM docentes_clases dc"
      "   JOIN docentes d ON d.id = dc.docente WHERE dc.clase = c.id), '')"
      " FROM clases c ORDER BY c.nombre");
  Table t;
  t.id = "clases";
  t.title = "Clases";
  t.columns = {"Clase", "Niños", "Docentes"};
  t.empty = "Todavía no hay clases.";
  for (int i = 0; i < r.rows(); ++i) {
    Cell name = text(r, i, 1);
    name.link = "/clases/" + r.text(i, 0);
    t.add({name, Cell{r.text(i, 2), true, {}}, text(r, i, 3)});
  }
  return t;
}

}  // namespace mesarion::school::pages
