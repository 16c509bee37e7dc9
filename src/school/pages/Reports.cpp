#include "school/pages/Reports.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "data/Csv.h"

namespace mesarion::school::pages {

namespace csv = data::csv;

namespace {

constexpr int kMaxStarSigns = 10;
constexpr std::string_view kSortMemory = "SET LOCAL work_mem = '32MB'";

Cell text(const pg::Result& r, int row, int column) { return Cell{r.text(row, column), false, {}}; }
Cell number(const pg::Result& r, int row, int column) {
  return Cell{r.isNull(row, column) ? "" : r.text(row, column), true, {}};
}
Cell percent(const pg::Result& r, int row, int column) {
  return Cell{r.isNull(row, column) ? "" : r.text(row, column) + " %", true, {}};
}

std::string orderBy(ChildOrder order) {
  switch (order) {
    case ChildOrder::help: return "h.alumno IS NULL, n.nombre, n.id";
    case ChildOrder::answers: return "coalesce(s.n, 0) DESC, n.nombre, n.id";
    case ChildOrder::firstTry: return "a.bien::float / nullif(a.preguntas, 0) NULLS LAST, n.nombre, n.id";
    case ChildOrder::lastPlayed: return "u.momento DESC NULLS LAST, n.nombre, n.id";
    case ChildOrder::name: break;
  }
  return "n.nombre, n.id";
}

std::string stars(long long count) {
  std::string signs;
  for (long long i = 0; i < std::min<long long>(count, kMaxStarSigns); ++i) signs += "★";
  return signs + (signs.empty() ? "" : " ") + std::to_string(count);
}

// A class's answers are sorted whole (each child's first try at each question): with the
// default working memory a year of them spills to disk.
pg::Result roomyQuery(pg::Connection& db, std::string_view sql, const std::vector<pg::Param>& params) {
  pg::Transaction t(db);
  db.exec(kSortMemory);
  pg::Result r = db.exec(sql, params);
  t.commit();
  return r;
}

}  // namespace

std::string toCsv(const Table& table) {
  std::vector<std::string> header;
  for (const std::string& c : table.columns) header.push_back(csv::textField(c));
  std::string out = std::string(csv::kByteOrderMark) + csv::line(header);
  for (const auto& row : table.rows) {
    std::vector<std::string> fields;
    for (const Cell& c : row) fields.push_back(c.number ? csv::plainField(c.text) : csv::textField(c.text));
    out += csv::line(fields);
  }
  return out;
}

std::vector<ClassInfo> classesOf(pg::Connection& db, std::int64_t teacher, bool administrator) {
  const pg::Result r = db.exec(
      "SELECT c.id, c.nombre, (SELECT count(*) FROM alumnos a WHERE a.clase = c.id) FROM clases c"
      " WHERE $2::boolean OR EXISTS (SELECT 1 FROM docentes_clases dc WHERE dc.clase = c.id AND dc.docente = $1)"
      " ORDER BY c.nombre, c.id",
      {std::to_string(teacher), administrator ? "true" : "false"});
  std::vector<ClassInfo> out;
  for (int i = 0; i < r.rows(); ++i) out.push_back(ClassInfo{r.integer(i, 0), r.text(i, 1), r.integer(i, 2)});
  return out;
}

std::string className(pg::Connection& db, std::int64_t classId) {
  const pg::Result r = db.exec("SELECT nombre FROM clases WHERE id = $1", {std::to_string(classId)});
  return r.rows() == 1 ? r.text(0, 0) : std::string();
}

Table classChildren(pg::Connection& db, std::int64_t classId, const ClassFilter& filter) {
  // A child's first try at a question is their earliest answer to it, at any table.
  const pg::Result r = roomyQuery(
      db,
      "WITH ninos AS (SELECT id, nombre FROM alumnos WHERE clase = $1),"
      " r AS (SELECT x.* FROM respuestas x JOIN ninos n ON n.id = x.alumno),"
      " semana AS (SELECT alumno, count(*) AS n FROM r"
      "   WHERE momento > now() - make_interval(days => $3::int) GROUP BY 1),"
      // Read in the order of the index respuestas_primera, so nothing is sorted.
      " primera AS (SELECT n.id AS alumno, p.correcta FROM ninos n CROSS JOIN LATERAL"
      "   (SELECT DISTINCT ON (x.pregunta) x.correcta FROM respuestas x WHERE x.alumno = n.id"
      "    ORDER BY x.pregunta, x.momento, x.mesa, x.secuencia) p),"
      " acierto AS (SELECT alumno, count(*) AS preguntas, count(*) FILTER (WHERE correcta) AS bien"
      "   FROM primera GROUP BY 1),"
      " ayuda AS (SELECT DISTINCT alumno FROM r"
      "   WHERE NOT correcta AND momento > now() - make_interval(days => $3::int)"
      "   GROUP BY alumno, actividad, nivel HAVING count(*) >= $2::int),"
      " nivel AS (SELECT v.alumno, v.actividad, v.nivel, max(v.estrellas) AS e FROM niveles v"
      "   JOIN ninos n ON n.id = v.alumno GROUP BY 1, 2, 3),"
      " estrellas AS (SELECT alumno, string_agg('Actividad ' || actividad || ': ' || s || ' ★', ' · '"
      "   ORDER BY actividad) AS texto FROM (SELECT alumno, actividad, sum(e) AS s FROM nivel GROUP BY 1, 2) q"
      "   GROUP BY 1)"
      " SELECT n.id, n.nombre, coalesce(e.texto, ''), coalesce(s.n, 0),"
      "  CASE WHEN a.preguntas > 0 THEN round(100.0 * a.bien / a.preguntas)::int END,"
      "  to_char(u.momento, 'DD/MM/YYYY HH24:MI'), t.nombre, h.alumno IS NOT NULL"
      " FROM ninos n LEFT JOIN semana s ON s.alumno = n.id LEFT JOIN acierto a ON a.alumno = n.id"
      // The last answer of each child straight from the index on (alumno, momento).
      " LEFT JOIN LATERAL (SELECT x.momento, x.mesa FROM respuestas x WHERE x.alumno = n.id"
      "   ORDER BY x.momento DESC, x.mesa, x.secuencia DESC LIMIT 1) u ON true"
      " LEFT JOIN mesas t ON t.id = u.mesa"
      " LEFT JOIN ayuda h ON h.alumno = n.id LEFT JOIN estrellas e ON e.alumno = n.id"
      " WHERE ($4 = '' OR strpos(lower(n.nombre), lower($4)) > 0) AND (NOT $5::boolean OR h.alumno IS NOT NULL)"
      " ORDER BY " +
          orderBy(filter.order),
      {std::to_string(classId), std::to_string(kHelpWrongAnswers), std::to_string(kHelpDays), filter.search,
       filter.onlyHelp ? "true" : "false"});
  Table t;
  t.id = "clase";
  t.title = "Los niños";
  t.columns = {"Nombre",     "Ayuda", "Estrellas por actividad", "Respuestas esta semana", "Bien a la primera",
               "Última vez", "Mesa"};
  t.empty = "No hay ningún niño que mostrar.";
  for (int i = 0; i < r.rows(); ++i) {
    const bool help = r.boolean(i, 7);
    Cell name = text(r, i, 1);
    name.link = "/alumnos/" + r.text(i, 0);
    t.add({name, Cell{help ? "⚑ Necesita ayuda" : "", false, {}}, text(r, i, 2), number(r, i, 3), percent(r, i, 4),
           text(r, i, 5), text(r, i, 6)},
          help);
  }
  return t;
}

Table classQuestions(pg::Connection& db, std::int64_t classId) {
  const pg::Result r = roomyQuery(
      db,
      // The class's children first, so that their answers are read by the index on alumno.
      "WITH ninos AS MATERIALIZED (SELECT id FROM alumnos WHERE clase = $1),"
      " r AS (SELECT x.* FROM respuestas x JOIN ninos n ON n.id = x.alumno),"
      " primera AS (SELECT n.id AS alumno, p.pregunta, p.correcta FROM ninos n CROSS JOIN LATERAL"
      "   (SELECT DISTINCT ON (x.pregunta) x.pregunta, x.correcta FROM respuestas x WHERE x.alumno = n.id"
      "    ORDER BY x.pregunta, x.momento, x.mesa, x.secuencia) p),"
      " p AS (SELECT pregunta, count(*) AS ninos, count(*) FILTER (WHERE correcta) AS bien FROM primera GROUP BY 1),"
      " total AS (SELECT pregunta, count(*) AS respuestas FROM r GROUP BY 1),"
      " mal AS (SELECT DISTINCT ON (pregunta) pregunta, figura, n FROM"
      "   (SELECT pregunta, figura, count(*) AS n FROM r WHERE NOT correcta GROUP BY 1, 2) f"
      "   ORDER BY pregunta, n DESC, figura)"
      " SELECT p.pregunta, p.ninos, round(100.0 * p.bien / p.ninos)::int, total.respuestas, m.figura, m.n"
      " FROM p JOIN total USING (pregunta) LEFT JOIN mal m USING (pregunta)"
      " ORDER BY p.bien::float / p.ninos, p.ninos DESC, p.pregunta",
      {std::to_string(classId)});
  Table t;
  t.id = "preguntas";
  t.title = "Las preguntas";
  t.columns = {"Pregunta",   "Niños que la intentaron",     "Bien a la primera",
               "Respuestas", "Figura mal puesta más veces", "Veces"};
  t.empty = "Todavía nadie de esta clase ha respondido.";
  for (int i = 0; i < r.rows(); ++i) {
    t.add({text(r, i, 0), number(r, i, 1), percent(r, i, 2), number(r, i, 3), number(r, i, 4), number(r, i, 5)});
  }
  return t;
}

ChildReport childReport(pg::Connection& db, std::int64_t childId) {
  const std::string id = std::to_string(childId);
  ChildReport c;
  const pg::Result who = db.exec(
      "SELECT a.nombre, c.id, c.nombre,"
      " coalesce((SELECT sum(cantidad) FROM monedas WHERE alumno = a.id AND cantidad > 0), 0),"
      " coalesce((SELECT -sum(cantidad) FROM monedas WHERE alumno = a.id AND cantidad < 0), 0)"
      " FROM alumnos a JOIN clases c ON c.id = a.clase WHERE a.id = $1",
      {id});
  if (who.rows() != 1) return c;
  c.name = who.text(0, 0);
  c.classId = who.integer(0, 1);
  c.className = who.text(0, 2);
  c.earned = who.integer(0, 3);
  c.spent = who.integer(0, 4);

  const pg::Result badges =
      db.exec("SELECT DISTINCT nombre FROM logros WHERE alumno = $1 AND tipo = 'medalla' ORDER BY nombre", {id});
  for (int i = 0; i < badges.rows(); ++i) c.badges.push_back(badges.text(i, 0));

  // The best of each level at any table; open anywhere is open.
  const pg::Result map = db.exec(
      "SELECT actividad, nivel, max(estrellas), max(record), bool_or(abierto) FROM niveles WHERE alumno = $1"
      " GROUP BY 1, 2 ORDER BY 1, 2",
      {id});
  c.map.id = "mapa";
  c.map.title = "Su mapa";
  c.map.columns = {"Actividad", "Nivel", "Estrellas", "Récord", "Abierto"};
  c.map.empty = "Todavía no ha jugado ningún nivel.";
  for (int i = 0; i < map.rows(); ++i) {
    c.map.add({number(map, i, 0), number(map, i, 1), Cell{stars(map.integer(i, 2)), false, {}}, number(map, i, 3),
               Cell{map.boolean(i, 4) ? "sí" : "no", false, {}}});
  }

  const pg::Result missed = db.exec(
      "WITH r AS (SELECT * FROM respuestas WHERE alumno = $1),"
      " mal AS (SELECT DISTINCT ON (pregunta) pregunta, figura FROM"
      "   (SELECT pregunta, figura, count(*) AS n FROM r WHERE NOT correcta GROUP BY 1, 2) f"
      "   ORDER BY pregunta, n DESC, figura)"
      " SELECT pregunta, count(*) FILTER (WHERE NOT correcta) AS fallos, count(*), m.figura"
      " FROM r JOIN mal m USING (pregunta) GROUP BY pregunta, m.figura"
      " ORDER BY fallos DESC, pregunta LIMIT $2::int",
      {id, std::to_string(kMissedQuestions)});
  c.missed.id = "fallos";
  c.missed.title = "Las preguntas que más falla";
  c.missed.columns = {"Pregunta", "Fallos", "Respuestas", "Figura que puso"};
  c.missed.empty = "No ha fallado ninguna pregunta.";
  for (int i = 0; i < missed.rows(); ++i) {
    c.missed.add({text(missed, i, 0), number(missed, i, 1), number(missed, i, 2), number(missed, i, 3)});
  }

  const pg::Result days = db.exec(
      "SELECT to_char(d, 'DD/MM'), count(x.momento) FILTER (WHERE x.correcta),"
      " count(x.momento) FILTER (WHERE NOT x.correcta)"
      " FROM generate_series(current_date - ($2::int - 1), current_date, interval '1 day') d"
      " LEFT JOIN respuestas x ON x.alumno = $1 AND x.momento >= d AND x.momento < d + interval '1 day'"
      " GROUP BY d ORDER BY d",
      {id, std::to_string(kPlotDays)});
  c.perDay.id = "dias";
  c.perDay.title = "Respuestas por día";
  c.perDay.columns = {"Día", "Bien", "Mal"};
  for (int i = 0; i < days.rows(); ++i) {
    c.days.push_back(Day{days.text(i, 0), days.integer(i, 1), days.integer(i, 2)});
    c.perDay.add({text(days, i, 0), number(days, i, 1), number(days, i, 2)});
  }
  return c;
}

std::string answersPlot(const std::vector<Day>& days) {
  constexpr int kWidth = 640;
  constexpr int kHeight = 260;
  constexpr int kLeft = 44;
  constexpr int kRight = 28;
  constexpr int kTop = 16;
  constexpr int kBottom = 64;
  constexpr int kLabelEvery = 7;
  const int plotHeight = kHeight - kTop - kBottom;
  const double slot = days.empty() ? 0.0 : static_cast<double>(kWidth - kLeft - kRight) / days.size();
  long long most = 1;
  for (const Day& d : days) most = std::max(most, d.right + d.wrong);
  const auto y = [&](long long value) { return kTop + plotHeight - static_cast<double>(value) * plotHeight / most; };
  const auto fixed = [](double v) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.1f", v);
    return std::string(text.data());
  };

  std::string s = "<svg class=\"grafico\" viewBox=\"0 0 " + std::to_string(kWidth) + " " + std::to_string(kHeight) +
                  "\" role=\"img\" aria-labelledby=\"grafico-titulo\" xmlns=\"http://www.w3.org/2000/svg\">"
                  "<title id=\"grafico-titulo\">Respuestas por día de las últimas " +
                  std::to_string(days.size() / 7) +
                  " semanas: bien (relleno liso, abajo) y mal (rayas, arriba)</title>"
                  "<defs><pattern id=\"rayas\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\""
                  " patternTransform=\"rotate(45)\"><rect width=\"6\" height=\"6\" fill=\"#ffffff\"/>"
                  "<line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"6\" stroke=\"#9b1c1c\" stroke-width=\"3\"/></pattern></defs>";
  // The scale: zero, half and the most of any day.
  for (const long long v : {0LL, most / 2, most}) {
    if (v == most / 2 && (most < 2)) continue;
    s += "<line x1=\"" + std::to_string(kLeft) + "\" x2=\"" + std::to_string(kWidth - kRight) + "\" y1=\"" +
         fixed(y(v)) + "\" y2=\"" + fixed(y(v)) + "\" stroke=\"#767676\" stroke-width=\"1\"/>";
    s += "<text x=\"" + std::to_string(kLeft - 6) + "\" y=\"" + fixed(y(v) + 5) +
         "\" text-anchor=\"end\" font-size=\"17\" fill=\"#1a1a1a\">" + std::to_string(v) + "</text>";
  }
  for (std::size_t i = 0; i < days.size(); ++i) {
    const Day& d = days[i];
    const double x = kLeft + slot * i + slot * 0.12;
    const double w = slot * 0.76;
    s += "<g><title>" + d.label + ": " + std::to_string(d.right) + " bien, " + std::to_string(d.wrong) + " mal</title>";
    if (d.right > 0) {
      s += "<rect class=\"bien\" x=\"" + fixed(x) + "\" y=\"" + fixed(y(d.right)) + "\" width=\"" + fixed(w) +
           "\" height=\"" + fixed(y(0) - y(d.right)) + "\" fill=\"#1d6b3a\"/>";
    }
    if (d.wrong > 0) {
      const double top = y(d.right + d.wrong);
      s += "<rect class=\"mal\" x=\"" + fixed(x) + "\" y=\"" + fixed(top) + "\" width=\"" + fixed(w) + "\" height=\"" +
           fixed(y(d.right) - top) + "\" fill=\"url(#rayas)\" stroke=\"#9b1c1c\" stroke-width=\"1.5\"/>";
    }
    s += "</g>";
    if (i % kLabelEvery == 0 || i + 1 == days.size()) {
      s += "<text x=\"" + fixed(x + w / 2) + "\" y=\"" + std::to_string(kHeight - kBottom + 20) +
           "\" text-anchor=\"middle\" font-size=\"17\" fill=\"#1a1a1a\">" + d.label + "</text>";
    }
  }
  // The legend says in words and signs what the fills mean.
  const int legend = kHeight - 18;
  s += "<rect x=\"" + std::to_string(kLeft) + "\" y=\"" + std::to_string(legend - 13) +
       "\" width=\"16\" height=\"16\" fill=\"#1d6b3a\"/><text x=\"" + std::to_string(kLeft + 22) + "\" y=\"" +
       std::to_string(legend) + "\" font-size=\"18\" fill=\"#1a1a1a\">✓ Bien</text>";
  s += "<rect x=\"" + std::to_string(kLeft + 110) + "\" y=\"" + std::to_string(legend - 13) +
       "\" width=\"16\" height=\"16\" fill=\"url(#rayas)\" stroke=\"#9b1c1c\" stroke-width=\"1.5\"/><text x=\"" +
       std::to_string(kLeft + 132) + "\" y=\"" + std::to_string(legend) +
       "\" font-size=\"18\" fill=\"#1a1a1a\">✗ Mal</text>";
  s += "</svg>";
  return s;
}

}  // namespace mesarion::school::pages
