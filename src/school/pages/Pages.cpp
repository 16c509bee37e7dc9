#include "school/pages/Pages.h"

#include <httplib.h>
#include <kainjow/mustache.hpp>

#include <charconv>
#include <memory>
#include <optional>
#include <string>

#include "common/Log.h"
#include "school/Admin.h"
#include "school/Keys.h"
#include "school/Sync.h"
#include "school/pages/Administration.h"
#include "school/pages/Content.h"
#include "school/pages/Reports.h"
#include "school/pages/Session.h"
#include "school/pages/Templates.h"

namespace mesarion::school::pages {

namespace {

namespace log = engine::log;
using kainjow::mustache::data;
using kainjow::mustache::mustache;

constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr const char* kCsv = "text/csv; charset=utf-8";
constexpr std::size_t kMaxSearchBytes = 100;
constexpr std::size_t kMaxNameBytes = 100;

struct Order {
  const char* value;
  const char* label;
  ChildOrder order;
};
constexpr Order kOrders[] = {
    {"nombre", "Nombre", ChildOrder::name},
    {"ayuda", "Quien necesita ayuda primero", ChildOrder::help},
    {"respuestas", "Más respuestas esta semana", ChildOrder::answers},
    {"acierto", "Menos bien a la primera", ChildOrder::firstTry},
    {"ultima", "Jugó hace menos", ChildOrder::lastPlayed},
};

std::string render(const char* text, const data& values) {
  mustache view{text};
  return view.render(values);
}

// Pages say nothing to other sites: no framing, no scripts, nothing loaded from elsewhere.
void secureHeaders(httplib::Response& res) {
  res.set_header("Content-Security-Policy",
                 "default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'; frame-ancestors 'none';"
                 " base-uri 'none'");
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Referrer-Policy", "no-referrer");
  res.set_header("Cache-Control", "no-store");
}

void page(httplib::Response& res, int status, const std::string& title, const std::string& content,
          const std::optional<Teacher>& teacher) {
  data values;
  values.set("titulo", title);
  values.set("contenido", content);
  if (teacher) {
    data who;
    who.set("nombre", teacher->name);
    who.set("administrador", teacher->administrator);
    who.set("csrf", teacher->csrf);
    values.set("docente", who);
  } else {
    values.set("docente", false);
  }
  res.status = status;
  secureHeaders(res);
  res.set_content(render(templates::kLayout, values), kHtml);
}

void message(httplib::Response& res, int status, const std::string& title, const std::string& text,
             const std::optional<Teacher>& teacher, const std::string& back = "/") {
  data values;
  values.set("titulo", title);
  values.set("texto", text);
  values.set("volver", back);
  page(res, status, title, render(templates::kMessage, values), teacher);
}

void seeOther(httplib::Response& res, const std::string& where) {
  res.status = 303;
  res.set_header("Location", where);
}

// One id from the path; anything that is not a plain number is no page.
std::optional<std::int64_t> idFrom(const std::string& text) {
  std::int64_t id = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (ec != std::errc() || end != text.data() + text.size() || id <= 0) return std::nullopt;
  return id;
}

httplib::Params formOf(const httplib::Request& req) {
  httplib::Params form;
  httplib::detail::parse_query_text(req.body, form);
  return form;
}

std::string field(const httplib::Params& form, const std::string& name) {
  const auto it = form.find(name);
  return it == form.end() ? std::string() : it->second;
}

std::string tableHtml(const Table& t, const std::string& csvLink) {
  data values;
  values.set("id", t.id);
  values.set("titulo", t.title);
  values.set("csv", !csvLink.empty());
  values.set("enlace_csv", csvLink);
  values.set("vacia", t.rows.empty() && !t.empty.empty());
  values.set("texto_vacia", t.empty);
  data columns{data::type::list};
  for (const std::string& c : t.columns) columns.push_back(data(c));
  values.set("columnas", columns);
  data rows{data::type::list};
  for (std::size_t i = 0; i < t.rows.size(); ++i) {
    data cells{data::type::list};
    for (std::size_t j = 0; j < t.rows[i].size(); ++j) {
      const Cell& c = t.rows[i][j];
      data cell;
      cell.set("columna", j < t.columns.size() ? t.columns[j] : std::string());
      cell.set("texto", c.text);
      cell.set("numero", c.number);
      cell.set("tiene_enlace", !c.link.empty());
      cell.set("enlace", c.link);
      cells.push_back(cell);
    }
    data row;
    row.set("celdas", cells);
    row.set("marcada", i < t.marked.size() && t.marked[i]);
    rows.push_back(row);
  }
  values.set("filas", rows);
  return render(templates::kTable, values);
}

// `?formato=csv` on any page gives one of its tables, named by `tabla` when it has several.
bool wantsCsv(const httplib::Request& req) { return req.get_param_value("formato") == "csv"; }

void sendCsv(httplib::Response& res, const Table& t) {
  secureHeaders(res);
  res.set_header("Content-Disposition", "attachment; filename=\"" + t.id + ".csv\"");
  res.set_content(toCsv(t), kCsv);
}

// What an administrator's form did: a line to show, a table's new key, or why it was refused.
struct AdminNotice {
  std::string done;
  std::string table;
  std::string key;
  std::string error;
};

// "1A, 1B" as the classes 1A and 1B.
std::vector<std::string> namesIn(const std::string& text) {
  std::vector<std::string> names;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t end = std::min(text.find(',', at), text.size());
    std::string name = text.substr(at, end - at);
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (!name.empty()) names.push_back(name);
    at = end + 1;
  }
  return names;
}

std::string sessionOf(const httplib::Request& req) {
  return cookieValue(req.get_header_value("Cookie"), kSessionCookie);
}

class Site : public std::enable_shared_from_this<Site> {
 public:
  Site(ConnectionSource connection, Options options) : connection_(std::move(connection)), options_(options) {}

  void route(httplib::Server& server) {
    server.Get("/estilo.css", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("X-Content-Type-Options", "nosniff");
      res.set_content(templates::kStylesheet, "text/css; charset=utf-8");
    });
    server.Get("/entrar", guarded([this](pg::Connection&, const httplib::Request& req, httplib::Response& res) {
                 loginPage(req, res, 200, "", "");
               }));
    server.Post("/entrar", guarded([this](pg::Connection& db, const httplib::Request& req, httplib::Response& res) {
                  logInPost(db, req, res);
                }));
    server.Post("/salir", withTeacher([this](pg::Connection& db, const Teacher& teacher, const httplib::Request& req,
                                             httplib::Response& res) {
                  if (!formCarriesToken(req, teacher, res)) return;
                  logOut(db, sessionOf(req));
                  res.set_header("Set-Cookie", setCookie(kSessionCookie, "", 0, options_.secure));
                  seeOther(res, "/entrar");
                }));
    server.Get("/", withTeacher([](pg::Connection& db, const Teacher& teacher, const httplib::Request&,
                                   httplib::Response& res) { home(db, teacher, res); }));
    server.Get(R"(/clases/(\d{1,18}))",
               withClass([](pg::Connection& db, const Teacher& teacher, std::int64_t id, const httplib::Request& req,
                            httplib::Response& res) { classPage(db, teacher, id, req, res); }));
    server.Get(R"(/clases/(\d{1,18})/preguntas)",
               withClass([](pg::Connection& db, const Teacher& teacher, std::int64_t id, const httplib::Request& req,
                            httplib::Response& res) { questionsPage(db, teacher, id, req, res); }));
    server.Get(R"(/clases/(\d{1,18})/contenido)",
               withClass([](pg::Connection& db, const Teacher& teacher, std::int64_t id, const httplib::Request& req,
                            httplib::Response& res) { contentPage(db, teacher, id, req, res, 200, {}, {}); }));
    server.Post(
        R"(/clases/(\d{1,18})/contenido)", withClass([](pg::Connection& db, const Teacher& teacher, std::int64_t id,
                                                        const httplib::Request& req, httplib::Response& res) {
          if (!formCarriesToken(req, teacher, res)) return;
          const CheckedQuestions checked = checkQuestions(req.get_file_value("archivo").content);
          if (!checked.problems.empty()) return contentPage(db, teacher, id, req, res, 400, {}, checked.problems);
          storeContent(db, id, teacher.id, checked);
          contentPage(db, teacher, id, req, res, 200, "Guardadas " + std::to_string(checked.count) + " preguntas.", {});
        }));
    server.Get("/administrar",
               withAdministrator([](pg::Connection& db, const Teacher& teacher, const httplib::Request&,
                                    httplib::Response& res) { adminPage(db, teacher, res, 200, AdminNotice{}); }));
    server.Post("/administrar/docentes", administration([](pg::Connection& db, const httplib::Request& req) {
                  const httplib::Params form = formOf(req);
                  const std::string name = field(form, "nombre");
                  const admin::TeacherDone done =
                      admin::setTeacher(db, name, field(form, "clave"), namesIn(field(form, "clases")));
                  return AdminNotice{
                      done.created ? "Docente «" + name + "» creado." : "Docente «" + name + "» guardado.", {}, {}, {}};
                }));
    server.Post("/administrar/mesas", administration([](pg::Connection& db, const httplib::Request& req) {
                  const std::string name = field(formOf(req), "nombre");
                  return AdminNotice{{}, name, admin::enrolTable(db, name), {}};
                }));
    server.Post("/administrar/mesas/revocar", administration([](pg::Connection& db, const httplib::Request& req) {
                  const std::string name = field(formOf(req), "nombre");
                  admin::revokeTable(db, name);
                  return AdminNotice{"La clave de la mesa «" + name + "» ya no sirve.", {}, {}, {}};
                }));
    server.Post("/administrar/alumnos", administration([](pg::Connection& db, const httplib::Request& req) {
                  const admin::ImportDone done = admin::importChildren(db, req.get_file_value("archivo").content);
                  return AdminNotice{std::to_string(done.added) + " niños nuevos; " +
                                         std::to_string(done.alreadyThere) + " ya estaban.",
                                     {},
                                     {},
                                     {}};
                }));
    // The tables take every class's questions when they sync.
    server.Get("/api/v1/contenido",
               guarded([](pg::Connection& db, const httplib::Request& req, httplib::Response& res) {
                 if (!sync::tableForKey(db, req.get_header_value(sync::kKeyHeader))) {
                   res.status = 401;
                   res.set_content(nlohmann::json{{"error", "clave de mesa no válida o revocada"}}.dump(),
                                   "application/json; charset=utf-8");
                   return;
                 }
                 res.set_content(contentForTables(db), "application/json; charset=utf-8");
               }));
    server.Get(R"(/alumnos/(\d{1,18}))", withTeacher([](pg::Connection& db, const Teacher& teacher,
                                                        const httplib::Request& req, httplib::Response& res) {
                 const std::optional<std::int64_t> id = idFrom(req.matches[1].str());
                 if (!id || !childClassFor(db, teacher, *id)) return refuseAccess(res, teacher);
                 childPage(db, teacher, *id, req, res);
               }));
  }

 private:
  // PostgreSQL's trouble is the server's: a page that says so, never a crash.
  template <typename Handler>
  httplib::Server::Handler guarded(Handler handler) {
    return [self = shared_from_this(), handler](const httplib::Request& req, httplib::Response& res) {
      try {
        handler(self->connection_(), req, res);
      } catch (const pg::Error& e) {
        log::error(std::string("PostgreSQL: ") + e.what());
        message(res, 503, "La base de datos no responde", "Vuelva a intentarlo dentro de un momento.", std::nullopt);
      }
    };
  }

  template <typename Handler>
  httplib::Server::Handler withTeacher(Handler handler) {
    return guarded([handler](pg::Connection& db, const httplib::Request& req, httplib::Response& res) {
      const std::optional<Teacher> teacher = sessionTeacher(db, sessionOf(req));
      if (!teacher) return seeOther(res, "/entrar");
      handler(db, *teacher, req, res);
    });
  }

  template <typename Handler>
  httplib::Server::Handler withClass(Handler handler) {
    return withTeacher(
        [handler](pg::Connection& db, const Teacher& teacher, const httplib::Request& req, httplib::Response& res) {
          const std::optional<std::int64_t> id = idFrom(req.matches[1].str());
          if (!id || !mayOpenClass(db, teacher, *id)) return refuseAccess(res, teacher);
          handler(db, teacher, *id, req, res);
        });
  }

  template <typename Handler>
  httplib::Server::Handler withAdministrator(Handler handler) {
    return withTeacher(
        [handler](pg::Connection& db, const Teacher& teacher, const httplib::Request& req, httplib::Response& res) {
          if (!teacher.administrator) return refuseAccess(res, teacher);
          handler(db, teacher, req, res);
        });
  }

  // An administrator's form: its token checked, then one change, whose refusal is shown on the page.
  template <typename Change>
  httplib::Server::Handler administration(Change change) {
    return withAdministrator(
        [change](pg::Connection& db, const Teacher& teacher, const httplib::Request& req, httplib::Response& res) {
          if (!formCarriesToken(req, teacher, res)) return;
          try {
            adminPage(db, teacher, res, 200, change(db, req));
          } catch (const admin::Refused& e) {
            adminPage(db, teacher, res, 400, AdminNotice{{}, {}, {}, e.detail()});
          }
        });
  }

  // A class or child that is not the teacher's reads the same as one that does not exist.
  static void refuseAccess(httplib::Response& res, const Teacher& teacher) {
    message(res, 403, "No puede ver esta página", "Esta página no es de ninguna de sus clases.", teacher);
  }

  static bool formCarriesToken(const httplib::Request& req, const Teacher& teacher, httplib::Response& res) {
    const std::string token =
        req.is_multipart_form_data() ? req.get_file_value("csrf").content : field(formOf(req), "csrf");
    if (sameToken(token, teacher.csrf)) return true;
    message(res, 403, "El formulario no vale", "El formulario ha caducado. Vuelva a la página y pruebe otra vez.",
            teacher);
    return false;
  }

  void loginPage(const httplib::Request& req, httplib::Response& res, int status, const std::string& error,
                 const std::string& name) {
    // The login form's token rides in a cookie too, as there is no session to keep it in.
    std::string token = cookieValue(req.get_header_value("Cookie"), kLoginCookie);
    if (!looksLikeToken(token)) token = keys::randomToken();
    res.set_header("Set-Cookie", setCookie(kLoginCookie, token, kSessionSeconds, options_.secure));
    data values;
    values.set("csrf", token);
    values.set("nombre", name);
    if (error.empty()) {
      values.set("error", false);
    } else {
      values.set("error", error);
    }
    page(res, status, "Entrar", render(templates::kLogin, values), std::nullopt);
  }

  void logInPost(pg::Connection& db, const httplib::Request& req, httplib::Response& res) {
    const httplib::Params form = formOf(req);
    const std::string name = field(form, "nombre");
    const std::string token = cookieValue(req.get_header_value("Cookie"), kLoginCookie);
    if (!looksLikeToken(token) || !sameToken(field(form, "csrf"), token)) {
      return loginPage(req, res, 403, "El formulario ha caducado. Escriba otra vez su nombre y su contraseña.", "");
    }
    const std::string shownName = name.size() <= kMaxNameBytes ? name : std::string();
    const Login login = logIn(db, name.substr(0, kMaxNameBytes + 1), field(form, "clave"), req.remote_addr);
    switch (login.outcome) {
      case LoginOutcome::entered:
        res.set_header("Set-Cookie", setCookie(kSessionCookie, login.sessionId, kSessionSeconds, options_.secure));
        return seeOther(res, "/");
      case LoginOutcome::tooMany:
        return loginPage(
            req, res, 429,
            "Demasiados intentos. Espere " + std::to_string(kFailureWindowMinutes) + " minutos y vuelva a probar.",
            shownName);
      case LoginOutcome::wrong: break;
    }
    loginPage(req, res, 401, "Nombre o contraseña incorrectos", shownName);
  }

  static void home(pg::Connection& db, const Teacher& teacher, httplib::Response& res) {
    const std::vector<ClassInfo> classes = classesOf(db, teacher.id, teacher.administrator);
    data list{data::type::list};
    for (const ClassInfo& c : classes) {
      data item;
      item.set("id", std::to_string(c.id));
      item.set("nombre", c.name);
      item.set("ninos", std::to_string(c.children));
      list.push_back(item);
    }
    data values;
    values.set("hay", !classes.empty());
    values.set("clases", list);
    page(res, 200, "Mis clases", render(templates::kHome, values), teacher);
  }

  static ClassFilter filterOf(const httplib::Request& req) {
    ClassFilter filter;
    filter.search = req.get_param_value("buscar").substr(0, kMaxSearchBytes);
    filter.onlyHelp = req.get_param_value("ayuda") == "1";
    const std::string order = req.get_param_value("orden");
    for (const Order& o : kOrders) {
      if (order == o.value) filter.order = o.order;
    }
    return filter;
  }

  static void classPage(pg::Connection& db, const Teacher& teacher, std::int64_t id, const httplib::Request& req,
                        httplib::Response& res) {
    const ClassFilter filter = filterOf(req);
    const Table children = classChildren(db, id, filter);
    if (wantsCsv(req)) return sendCsv(res, children);
    const std::string name = className(db, id);
    data orders{data::type::list};
    for (const Order& o : kOrders) {
      data item;
      item.set("valor", o.value);
      item.set("texto", o.label);
      item.set("elegido", o.order == filter.order);
      orders.push_back(item);
    }
    data values;
    values.set("clase", name);
    values.set("id", std::to_string(id));
    values.set("ayuda_fallos", std::to_string(kHelpWrongAnswers));
    values.set("ayuda_dias", std::to_string(kHelpDays));
    values.set("buscar", filter.search);
    values.set("solo_ayuda", filter.onlyHelp);
    values.set("ordenes", orders);
    // The download gives the rows the teacher is looking at, filtered and sorted alike.
    httplib::Params query{{"formato", "csv"}};
    if (!filter.search.empty()) query.emplace("buscar", filter.search);
    if (filter.onlyHelp) query.emplace("ayuda", "1");
    query.emplace("orden", req.get_param_value("orden").empty() ? "nombre" : req.get_param_value("orden"));
    values.set("tabla", tableHtml(children,
                                  "/clases/" + std::to_string(id) + "?" + httplib::detail::params_to_query_str(query)));
    page(res, 200, "La clase " + name, render(templates::kClass, values), teacher);
  }

  static void questionsPage(pg::Connection& db, const Teacher& teacher, std::int64_t id, const httplib::Request& req,
                            httplib::Response& res) {
    const Table questions = classQuestions(db, id);
    if (wantsCsv(req)) return sendCsv(res, questions);
    const std::string name = className(db, id);
    data values;
    values.set("clase", name);
    values.set("id", std::to_string(id));
    values.set("tabla", tableHtml(questions, "/clases/" + std::to_string(id) + "/preguntas?formato=csv"));
    page(res, 200, "Las preguntas de " + name, render(templates::kQuestions, values), teacher);
  }

  static void childPage(pg::Connection& db, const Teacher& teacher, std::int64_t id, const httplib::Request& req,
                        httplib::Response& res) {
    const ChildReport child = childReport(db, id);
    const std::string base = "/alumnos/" + std::to_string(id);
    if (wantsCsv(req)) {
      const std::string which = req.get_param_value("tabla");
      for (const Table* t : {&child.map, &child.missed, &child.perDay}) {
        if (which == t->id) return sendCsv(res, *t);
      }
      return sendCsv(res, child.map);
    }
    data values;
    values.set("nombre", child.name);
    values.set("clase", child.className);
    values.set("clase_id", std::to_string(child.classId));
    values.set("ganadas", std::to_string(child.earned));
    values.set("gastadas", std::to_string(child.spent));
    data badges{data::type::list};
    for (const std::string& b : child.badges) badges.push_back(data(b));
    values.set("medallas", badges);
    values.set("grafico", answersPlot(child.days));
    values.set("semanas", std::to_string(kPlotDays / 7));
    std::string tables;
    for (const Table* t : {&child.map, &child.missed, &child.perDay}) {
      tables += tableHtml(*t, base + "?formato=csv&tabla=" + t->id);
    }
    values.set("tablas", tables);
    page(res, 200, child.name, render(templates::kChild, values), teacher);
  }

  static void contentPage(pg::Connection& db, const Teacher& teacher, std::int64_t id, const httplib::Request& req,
                          httplib::Response& res, int status, const std::string& done,
                          const std::vector<std::string>& problems) {
    const std::optional<ClassContent> content = classContent(db, id);
    Table questions = content ? content->questions : Table{};
    questions.id = "contenido";
    questions.title = "Las preguntas de la clase";
    questions.columns = {"actividad", "nivel", "pregunta", "respuesta"};
    if (req.method == "GET" && wantsCsv(req)) {
      if (!content) return message(res, 404, "No hay preguntas", "Esta clase no tiene preguntas propias.", teacher);
      return sendCsv(res, questions);
    }
    const std::string name = className(db, id);
    data values;
    values.set("clase", name);
    values.set("id", std::to_string(id));
    values.set("csrf", teacher.csrf);
    if (done.empty()) {
      values.set("hecho", false);
    } else {
      values.set("hecho", done);
    }
    data list{data::type::list};
    for (std::size_t i = 0; i < problems.size() && i < kMaxProblemsShown; ++i) list.push_back(data(problems[i]));
    if (problems.size() > kMaxProblemsShown) {
      list.push_back(data("y " + std::to_string(problems.size() - kMaxProblemsShown) + " más"));
    }
    values.set("hay_problemas", !problems.empty());
    values.set("problemas", list);
    values.set("tiene", content.has_value());
    values.set("cuantas", std::to_string(content ? content->count : 0));
    values.set("cambiado", content ? content->changed : std::string());
    if (content && !content->by.empty()) {
      values.set("por", content->by);
    } else {
      values.set("por", false);
    }
    values.set("tabla", content ? tableHtml(questions, "/clases/" + std::to_string(id) + "/contenido?formato=csv")
                                : std::string());
    page(res, status, "Contenido de " + name, render(templates::kContent, values), teacher);
  }

  static void adminPage(pg::Connection& db, const Teacher& teacher, httplib::Response& res, int status,
                        const AdminNotice& notice) {
    data values;
    values.set("csrf", teacher.csrf);
    const auto optional = [&values](const char* key, const std::string& text) {
      if (text.empty()) {
        values.set(key, false);
      } else {
        values.set(key, text);
      }
    };
    optional("hecho", notice.done);
    optional("error", notice.error);
    optional("clave", notice.key);
    values.set("mesa", notice.table);
    values.set("docentes", tableHtml(teachersTable(db), ""));
    values.set("mesas", tableHtml(tablesTable(db), ""));
    values.set("clases", tableHtml(classesTable(db), ""));
    page(res, status, "Administración", render(templates::kAdmin, values), teacher);
  }

  ConnectionSource connection_;
  Options options_;
};

}  // namespace

void route(httplib::Server& server, ConnectionSource connection, Options options) {
  // Each route holds the site, so it lives as long as the server.
  std::make_shared<Site>(std::move(connection), options)->route(server);
}

}  // namespace mesarion::school::pages
