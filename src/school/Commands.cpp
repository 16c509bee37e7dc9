#include "school/Commands.h"

#include <CLI/CLI.hpp>
#include <termios.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "school/Admin.h"
#include "school/Migrations.h"
#include "school/Server.h"

namespace mesarion::school {

namespace fs = std::filesystem;

namespace {

// A class list is a few thousand lines; anything this big is not one.
constexpr std::uintmax_t kMaxListBytes = 4 * 1024 * 1024;

struct Parsed {
  std::string database;
  ServeOptions serve;
  std::string listen;
  std::string name;
  bool revoke = false;
  std::vector<std::string> classes;
  std::string file;
  std::string progressFile;
  std::string answersFile;
};

bool parseListen(const std::string& text, ServeOptions& to) {
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  int port = -1;
  const char* first = text.data() + colon + 1;
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(first, last, port);
  if (ec != std::errc() || end != last || port < 0 || port > 65535) return false;
  to.host = text.substr(0, colon);
  // "[::1]:8080": the brackets belong to the address's writing, not to the address.
  if (to.host.size() > 2 && to.host.front() == '[' && to.host.back() == ']')
    to.host = to.host.substr(1, to.host.size() - 2);
  to.port = port;
  return true;
}

// The password: typed twice at a terminal with nothing shown, or the first line of
// what comes in (a script's pipe).
std::optional<std::string> readPassword(std::istream& in, std::ostream& err) {
  const bool terminal = &in == &std::cin && ::isatty(STDIN_FILENO) == 1;
  termios saved{};
  if (terminal && ::tcgetattr(STDIN_FILENO, &saved) == 0) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    std::string first;
    std::string second;
    err << "Contraseña: " << std::flush;
    std::getline(in, first);
    err << "\nOtra vez: " << std::flush;
    std::getline(in, second);
    err << "\n";
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    if (first != second) {
      err << "mesarion-escuela: las dos contraseñas no son iguales\n";
      return std::nullopt;
    }
    return first;
  }
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::optional<std::string> readFile(const fs::path& file, std::ostream& err) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec) {
    err << "mesarion-escuela: no se puede leer " << file.string() << ": " << ec.message() << "\n";
    return std::nullopt;
  }
  if (size > kMaxListBytes) {
    err << "mesarion-escuela: " << file.string() << " es demasiado grande para una lista de alumnos\n";
    return std::nullopt;
  }
  std::ifstream stream(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << stream.rdbuf();
  return bytes.str();
}

bool writeFile(const fs::path& file, const std::string& text, std::ostream& err) {
  // Written beside and renamed, so that a spreadsheet never opens half a file.
  const fs::path partial = file.string() + ".parcial";
  {
    std::ofstream stream(partial, std::ios::binary | std::ios::trunc);
    stream << text;
    if (!stream.flush()) {
      err << "mesarion-escuela: no se puede escribir " << file.string() << "\n";
      return false;
    }
  }
  std::error_code ec;
  fs::rename(partial, file, ec);
  if (ec) {
    err << "mesarion-escuela: no se puede escribir " << file.string() << ": " << ec.message() << "\n";
    return false;
  }
  return true;
}

// Opens the database and brings its schema up to date, as every command needs.
std::unique_ptr<pg::Connection> open(const std::string& uri, std::ostream& err) {
  try {
    auto db = std::make_unique<pg::Connection>(uri);
    migrate(*db);
    return db;
  } catch (const NewerSchemaError& e) {
    err << e.what() << "\n";
  } catch (const pg::Error& e) {
    err << "mesarion-escuela: no se puede abrir la base de datos: " << e.detail() << "\n";
  }
  return nullptr;
}

int enrol(const Parsed& p, std::ostream& out, std::ostream& err) {
  auto db = open(p.database, err);
  if (!db) return 1;
  if (p.revoke) {
    admin::revokeTable(*db, p.name);
    err << "mesarion-escuela: la clave de la mesa «" << p.name << "» ya no sirve\n";
    return 0;
  }
  const std::string key = admin::enrolTable(*db, p.name);
  // The key alone on stdout, so that a script takes it whole; it is shown this once.
  out << key << std::endl;
  err << "mesarion-escuela: mesa «" << p.name << "» inscrita. Guarde la clave: no se vuelve a mostrar.\n";
  return 0;
}

int teacher(const Parsed& p, std::istream& in, std::ostream& out, std::ostream& err) {
  auto db = open(p.database, err);
  if (!db) return 1;
  const std::optional<std::string> password = readPassword(in, err);
  if (!password) return 1;
  const admin::TeacherDone done = admin::setTeacher(*db, p.name, *password, p.classes);
  out << "mesarion-escuela: " << (done.created ? "cuenta creada" : "contraseña cambiada") << " para «" << p.name << "»"
      << (done.administrator ? " (administrador de la escuela)" : "") << "\n";
  return 0;
}

int children(const Parsed& p, bool importing, std::ostream& out, std::ostream& err) {
  auto db = open(p.database, err);
  if (!db) return 1;
  if (importing) {
    const std::optional<std::string> text = readFile(p.file, err);
    if (!text) return 1;
    const admin::ImportDone done = admin::importChildren(*db, *text);
    out << "mesarion-escuela: " << done.added << (done.added == 1 ? " alumno nuevo" : " alumnos nuevos") << ", "
        << done.alreadyThere << " ya estaban\n";
    return 0;
  }
  const std::string text = admin::exportChildren(*db);
  if (p.file.empty()) {
    out << text;
    return 0;
  }
  return writeFile(p.file, text, err) ? 0 : 1;
}

int progress(const Parsed& p, std::ostream& err) {
  if (p.progressFile.empty() && p.answersFile.empty()) {
    err << "mesarion-escuela: progreso necesita --csv ARCHIVO, --respuestas ARCHIVO o los dos\n";
    return 2;
  }
  auto db = open(p.database, err);
  if (!db) return 1;
  if (!p.progressFile.empty() && !writeFile(p.progressFile, admin::progressCsv(*db), err)) return 1;
  if (!p.answersFile.empty() && !writeFile(p.answersFile, admin::answersCsv(*db), err)) return 1;
  return 0;
}

CLI::App* subcommand(CLI::App& parent, const std::string& name, const std::string& what) {
  auto* c = parent.add_subcommand(name, what);
  c->group("Subcomandos");
  c->get_help_ptr()->group("Opciones");
  return c;
}

void addDatabase(CLI::App* c, Parsed& p) {
  c->add_option("--db", p.database, "La base de datos PostgreSQL (postgresql://...)")->type_name("URI")->required();
}

}  // namespace

int runCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  CLI::App cli{"mesarion-escuela: el servidor de la escuela, que guarda el progreso de cada niño en todas las mesas.",
               "mesarion-escuela"};
  for (const auto& [heading, spanish] :
       {std::pair{"OPTIONS", "OPCIONES"}, std::pair{"SUBCOMMAND", "SUBCOMANDO"},
        std::pair{"SUBCOMMANDS", "SUBCOMANDOS"}, std::pair{"REQUIRED", "OBLIGATORIO"},
        std::pair{"POSITIONALS", "POSICIONALES"}, std::pair{"Usage", "Uso"}, std::pair{"Options", "Opciones"},
        std::pair{"Subcommands", "Subcomandos"}, std::pair{"Positionals", "Argumentos"}, std::pair{"TEXT", "TEXTO"}}) {
    cli.get_formatter()->label(heading, spanish);
  }
  cli.option_defaults()->group("Opciones");
  cli.set_help_flag("-h,--help", "Muestra esta ayuda y termina");
  cli.require_subcommand(1);
  Parsed p;

  auto* servir = subcommand(cli, "servir", "Sirve a las mesas y a los docentes");
  addDatabase(servir, p);
  servir->add_option("--escuchar", p.listen, "Dirección y puerto donde escuchar")->type_name("HOST:PUERTO")->required();
  servir->add_option("--certificado", p.serve.certificate, "Certificado TLS (PEM), para HTTPS")->type_name("ARCHIVO");
  servir->add_option("--clave-tls", p.serve.privateKey, "Clave privada del certificado (PEM)")->type_name("ARCHIVO");
  servir->add_flag("--sin-anuncio{false}", p.serve.announce, "No se anuncia en la red de la escuela (escuela = auto)");

  auto* mesa = subcommand(cli, "mesa", "Inscribe una mesa y muestra su clave una sola vez");
  mesa->add_option("NOMBRE", p.name, "Nombre de la mesa")->type_name("")->required();
  addDatabase(mesa, p);
  mesa->add_flag("--revocar", p.revoke, "La clave de la mesa deja de servir");

  auto* docente = subcommand(cli, "docente", "Crea un docente o cambia su contraseña (la primera cuenta administra)");
  docente->add_option("NOMBRE", p.name, "Nombre del docente")->type_name("")->required();
  addDatabase(docente, p);
  docente->add_option("--clase", p.classes, "Una clase del docente (se puede repetir)")->type_name("CLASE");

  auto* alumnos = subcommand(cli, "alumnos", "Las listas de clase, como archivo CSV con Clase,Nombre");
  alumnos->require_subcommand(1);
  auto* importar = subcommand(*alumnos, "importar", "Añade los alumnos de ARCHIVO.csv");
  importar->add_option("ARCHIVO", p.file, "Archivo CSV: Clase,Nombre")->type_name("")->required();
  addDatabase(importar, p);
  auto* exportar = subcommand(*alumnos, "exportar", "Escribe los alumnos en ARCHIVO.csv (o en la salida)");
  exportar->add_option("ARCHIVO", p.file, "Archivo CSV que se escribe")->type_name("");
  addDatabase(exportar, p);

  auto* progreso = subcommand(cli, "progreso", "El progreso de cada niño en todas las mesas, para una hoja de cálculo");
  progreso->add_option("--csv", p.progressFile, "Una fila por niño y nivel")->type_name("ARCHIVO");
  progreso->add_option("--respuestas", p.answersFile, "Una fila por respuesta dada")->type_name("ARCHIVO");
  addDatabase(progreso, p);

  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    cli.parse(reversed);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) {
      out << cli.help() << "\n";
      return 0;
    }
    err << "mesarion-escuela: " << e.what() << "\nPruebe 'mesarion-escuela --help'.\n";
    return 2;
  }
  try {
    if (*servir) {
      if (p.serve.certificate.empty() != p.serve.privateKey.empty()) {
        err << "mesarion-escuela: --certificado y --clave-tls se dan juntos\n";
        return 2;
      }
      if (!parseListen(p.listen, p.serve)) {
        err << "mesarion-escuela: --escuchar espera HOST:PUERTO, como 0.0.0.0:8080\n";
        return 2;
      }
      p.serve.database = p.database;
      return serve(p.serve, out, err);
    }
    if (*mesa) return enrol(p, out, err);
    if (*docente) return teacher(p, in, out, err);
    if (*importar) return children(p, true, out, err);
    if (*exportar) return children(p, false, out, err);
    return progress(p, err);
  } catch (const admin::Refused& e) {
    err << "mesarion-escuela: " << e.what() << "\n";
    return 1;
  } catch (const pg::Error& e) {
    err << "mesarion-escuela: la base de datos: " << e.detail() << "\n";
    return 1;
  }
}

}  // namespace mesarion::school
