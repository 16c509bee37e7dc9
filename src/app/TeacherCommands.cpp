#include "app/TeacherCommands.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/BuildTreePaths.h"
#include "app/CliComplaints.h"
#include "app/OptionTable.h"
#include "data/ContentUpdate.h"
#include "data/DatabaseError.h"
#include "data/GameDatabase.h"
#include "data/PackagedCopy.h"
#include "data/Profiles.h"
#include "data/ProgressExport.h"
#include "data/QuestionBank.h"
#include "data/Schema.h"
#include "school/table/SchoolSync.h"
#include "common/CliManPage.h"
#include "common/Log.h"
#include "common/Result.h"
#include "engine/Platform.h"
#include "store/Sqlite.h"

namespace mesarion::app {

namespace fs = std::filesystem;
namespace sqlite = engine::sqlite;

namespace {

// A questions file is a few hundred lines; anything this big is not one.
constexpr std::uintmax_t kMaxQuestionsFileBytes = 4 * 1024 * 1024;

// An empty string means the option was not given: rootOf then falls back to the platform's own
// folder, and findAssets receives an empty choice.
struct Folders {
  std::string dataDir;
  std::string assetsDir;
};

// How the columns of a written file are separated: a comma, or a semicolon for
// a spreadsheet set to Spanish, which takes a comma for the decimals.
struct Dialect {
  std::string separator = ",";
  char character() const { return separator.front(); }
};

fs::path rootOf(const Folders& f) {
  return f.dataDir.empty() ? engine::Platform::defaultDataFolder() : fs::path(f.dataDir);
}

engine::Platform platformOf(const Folders& f, const fs::path& executable) {
  // Found as the game finds them, so the commands read the questions the game plays.
  engine::Platform::AssetPlaces places;
  places.chosen = f.assetsDir;
  if (const char* env = std::getenv("MESARION_ASSETS"); env != nullptr) places.environment = env;
  places.program = engine::Platform::runningProgram();
  std::error_code ec;
  // The executable's path is a fallback for when the running program cannot be found. It counts
  // only with a folder in it: a bare name was looked up in PATH, and making it absolute would
  // wrongly place it in the current folder. On an error the path stays empty.
  if (places.program.empty() && executable.has_parent_path()) places.program = fs::absolute(executable, ec);
  places.besideProgram = MESARION_ASSETS_BESIDE_PROGRAM;
  places.buildTree = buildTreeAssets();
  return engine::Platform(engine::Platform::findAssets(places), rootOf(f));
}

fs::path packagedDatabase(const engine::Platform& platform) {
  return platform.assetsFolder() / data::schema::kPackagedFolder / data::schema::kDatabaseFileName;
}

// Every profile's database that exists, the main one first.
std::vector<data::ProfileDatabase> profileDatabases(const fs::path& root) {
  // Existence is tested per file, so a profile folder without a database is passed over, and the
  // result is empty before the first game.
  std::vector<data::ProfileDatabase> found;
  std::error_code ec;
  const fs::path main = root / data::schema::kDatabaseFileName;
  if (fs::is_regular_file(main, ec)) found.push_back({std::string(data::kMainProfile), main});
  for (const std::string& name : data::listProfiles(root)) {
    // The main profile was handled above, from the root folder. Listing it twice would make an
    // import open the same database twice, and the second write transaction would be blocked by
    // the first.
    if (name == data::kMainProfile) continue;
    const fs::path file = data::profileFolder(root, name) / data::schema::kDatabaseFileName;
    if (fs::is_regular_file(file, ec)) found.push_back({name, file});
  }
  return found;
}

// The command's one line about what stopped it; the status it ends with.
int refused(const Error& error, std::ostream& err) {
  err << "mesarion: " << error.what() << "\n";
  return 1;
}

Result<std::string> readSmallFile(const fs::path& file) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec) return Error("no se puede leer " + file.string(), ec.message());
  if (size > kMaxQuestionsFileBytes)
    return Error(file.string() + " es demasiado grande para un archivo de preguntas", {});
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in && !in.eof()) return Error("no se puede leer " + file.string(), {});
  return bytes.str();
}

Result<void> writeOutput(const fs::path& file, const std::function<void(const data::PieceWriter&)>& produce) {
  try {
    data::writeFileAtomically(file, produce);
    return {};
  } catch (const data::DatabaseError& e) {
    return Error("no se puede escribir " + file.string(), e.what());
  }
}

// Swallows the error because it is called while another failure is being handled, and that one has
// already been reported.
void rollBack(sqlite::Connection& db) {
  try {
    db.exec("ROLLBACK");
  } catch (const sqlite::Error&) {
    // Closing the connection rolls it back all the same.
  }
}

int exportQuestions(const Folders& folders, const Dialect& dialect, const fs::path& executable, const fs::path& file,
                    std::ostream& out, std::ostream& err) {
  const engine::Platform platform = platformOf(folders, executable);
  const fs::path main = rootOf(folders) / data::schema::kDatabaseFileName;
  std::error_code ec;
  // Before the first game the data folder holds no database: the packaged questions are the ones played.
  const fs::path source = fs::is_regular_file(main, ec) ? main : packagedDatabase(platform);
  std::string text;
  try {
    sqlite::Connection db(source, sqlite::OpenMode::ReadOnly);
    text = data::exportQuestions(db, dialect.character());
  } catch (const sqlite::Error& e) {
    err << "mesarion: no se pueden leer las preguntas de " << source.string() << ": " << e.what() << "\n";
    return 1;
  }
  if (Result<void> written = writeOutput(file, [&](const data::PieceWriter& w) { w(text); }); !written) {
    return refused(written.error(), err);
  }
  out << "Preguntas escritas en " << file.string() << "\n";
  return 0;
}

// How the questions reached the profiles: none, or all but those named, which
// take them from the main database the next time they are played.
struct ImportOutcome {
  bool imported = false;
  std::size_t written = 0;
  std::vector<std::string> later;
};

// Writes the questions into one profile's database inside a transaction, which is
// committed or, for a trial, rolled back. Throws engine::sqlite::Error.
void writeProfile(const data::ProfileDatabase& profile, const data::ParsedQuestions& parsed, const fs::path& packaged,
                  std::int64_t version, bool commit) {
  sqlite::Connection db(profile.file, sqlite::OpenMode::ReadWrite);
  // A profile not played since the game was updated may still lack the newer tables.
  data::updateContentFrom(db, packaged);
  db.exec("BEGIN IMMEDIATE");
  try {
    data::writeQuestions(db, parsed.questions, version);
  } catch (...) {
    rollBack(db);
    throw;
  }
  if (commit) {
    db.exec("COMMIT");
  } else {
    rollBack(db);
  }
}

// All or nothing, holding one file open at a time however many children there are.
// Each profile first takes the questions in a trial that is rolled back: one that
// cannot (locked, read-only, damaged) stops the import with nothing changed. Then
// the main database takes them, and from that moment every profile follows them,
// as a profile takes the teacher's questions from the main database whenever it is
// opened. Last, each profile is written at once; one that fails now (a game
// started on it meanwhile) takes them at its next start.
ImportOutcome writeEveryProfile(const std::vector<data::ProfileDatabase>& profiles, const data::ParsedQuestions& parsed,
                                const fs::path& packaged, std::ostream& err) {
  const auto version =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  ImportOutcome outcome;
  for (const data::ProfileDatabase& profile : profiles) {
    try {
      writeProfile(profile, parsed, packaged, version, false);
    } catch (const sqlite::Error& e) {
      err << "mesarion: el perfil " << profile.name << " (" << profile.file.string()
          << ") no puede recibir las preguntas: " << e.what() << "\nNo se importó nada.\n";
      return outcome;
    }
  }
  // The main database comes first in the list: its commit decides the import.
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    try {
      writeProfile(profiles[i], parsed, packaged, version, true);
      ++outcome.written;
      outcome.imported = true;
    } catch (const sqlite::Error& e) {
      if (!outcome.imported) {
        err << "mesarion: el perfil " << profiles[i].name << " no puede recibir las preguntas: " << e.what()
            << "\nNo se importó nada.\n";
        return outcome;
      }
      err << "mesarion: el perfil " << profiles[i].name << " no recibió las preguntas ahora: " << e.what() << "\n";
      outcome.later.push_back(profiles[i].name);
    }
  }
  return outcome;
}

int importQuestions(const Folders& folders, const fs::path& executable, const fs::path& file, std::ostream& out,
                    std::ostream& err) {
  const Result<std::string> bytes = readSmallFile(file);
  if (!bytes) return refused(bytes.error(), err);
  const data::ParsedQuestions parsed = data::parseQuestions(*bytes);
  if (!parsed.problems.empty()) {
    for (const auto& p : parsed.problems) err << file.string() << ":" << p.line << ": " << p.message << "\n";
    err << "mesarion: no se importó nada; corrija el archivo y vuelva a intentarlo\n";
    return 1;
  }
  const engine::Platform platform = platformOf(folders, executable);
  // The main database holds the teacher's questions for profiles made later, so it must exist.
  try {
    data::GameDatabase main;
    main.open(platform);
  } catch (const data::DatabaseError& e) {
    err << "mesarion: " << e.what() << "\n";
    return 1;
  }
  const auto profiles = profileDatabases(rootOf(folders));
  const ImportOutcome done = writeEveryProfile(profiles, parsed, packagedDatabase(platform), err);
  if (!done.imported) return 1;
  out << "Se importaron " << parsed.questions.size() << " preguntas en " << done.written
      << (done.written == 1 ? " perfil" : " perfiles") << "; el progreso de cada niño se conserva.\n";
  if (!done.later.empty()) {
    out << done.later.size() << (done.later.size() == 1 ? " perfil las recibirá" : " perfiles las recibirán")
        << " la próxima vez que se juegue con ellos.\n";
  }
  return 0;
}

int writeProgress(const Folders& folders, const Dialect& dialect, const std::string& progressFile,
                  const std::string& answersFile, std::ostream& out, std::ostream& err) {
  if (progressFile.empty() && answersFile.empty()) {
    err << "mesarion: progreso necesita --csv ARCHIVO, --respuestas ARCHIVO o los dos\n";
    return 2;
  }
  const auto profiles = profileDatabases(rootOf(folders));
  try {
    if (!progressFile.empty()) {
      const auto produce = [&](const data::PieceWriter& w) {
        data::writeProgressCsv(profiles, w, dialect.character());
      };
      if (Result<void> written = writeOutput(progressFile, produce); !written) return refused(written.error(), err);
      out << "Progreso escrito en " << progressFile << "\n";
    }
    if (!answersFile.empty()) {
      const auto produce = [&](const data::PieceWriter& w) { data::writeAnswersCsv(profiles, w, dialect.character()); };
      if (Result<void> written = writeOutput(answersFile, produce); !written) return refused(written.error(), err);
      out << "Respuestas escritas en " << answersFile << "\n";
    }
  } catch (const sqlite::Error& e) {
    err << "mesarion: no se puede leer el progreso: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

// The last time this table reached the school and what waits to be sent, read from the
// data folder alone: the command asks no server anything.
int schoolStatus(const Folders& folders, std::ostream& out) {
  const fs::path root = rootOf(folders);
  std::optional<school::SyncStatus> status = school::readStatusFile(root);
  if (!status) status = school::SyncStatus{};
  // Counted now: the game may have saved answers since the last pass.
  status->waiting = school::SchoolSync::waitingRecords(root);
  out << school::describeStatus(*status, std::chrono::system_clock::now()) << "\n";
  return 0;
}

// What the command line chose, filled in by CLI11 as it parses.
struct Choices {
  Folders folders;
  Dialect dialect;
  std::string exportFile;
  std::string importFile;
  std::string progressFile;
  std::string answersFile;
};

void addFolders(CLI::App* command, Folders& folders) {
  command->add_option("--data-dir", folders.dataDir, "Carpeta de datos del juego")->type_name("CARPETA");
  command->add_option("--assets", folders.assetsDir, "Carpeta de los recursos del juego")
      ->type_name("CARPETA")
      ->check([](const std::string& folder) {
        std::error_code ec;
        return fs::is_directory(folder, ec) ? std::string() : "no existe la carpeta: " + folder;
      });
}

void addSeparator(CLI::App* command, Dialect& dialect) {
  command
      ->add_option("--separador", dialect.separator,
                   "Separa las columnas con ',' (lo normal) o con ';' (una hoja de cálculo en español)")
      ->type_name("SEPARADOR")
      ->check([](const std::string& text) {
        return text == "," || text == ";" ? std::string() : "se espera ',' o ';', no " + inQuotes(text);
      });
}

// A command's place in the help: its options under "Opciones", itself under "Subcomandos".
CLI::App* addCommand(CLI::App* parent, const std::string& name, const std::string& help) {
  CLI::App* command = parent->add_subcommand(name, help);
  command->group("Subcomandos");
  command->get_help_ptr()->group("Opciones");
  return command;
}

// The teacher's command line; --help and the man page are both written from it.
std::unique_ptr<CLI::App> commandLine(Choices& c) {
  auto cli = std::make_unique<CLI::App>("Mesarion: las preguntas propias y el progreso, para el docente.", "mesarion");
  // The commands are the teacher's, in Spanish whatever the locale: CLI11's own words too.
  // Subcommands take the help flag and the headings from here.
  for (const auto& [heading, spanish] :
       {std::pair{"OPTIONS", "OPCIONES"}, std::pair{"SUBCOMMAND", "SUBCOMANDO"},
        std::pair{"SUBCOMMANDS", "SUBCOMANDOS"}, std::pair{"REQUIRED", "OBLIGATORIO"},
        std::pair{"POSITIONALS", "POSICIONALES"}, std::pair{"Usage", "Uso"}, std::pair{"Options", "Opciones"},
        std::pair{"Subcommands", "Subcomandos"}, std::pair{"Positionals", "Argumentos"}, std::pair{"TEXT", "TEXTO"}}) {
    cli->get_formatter()->label(heading, spanish);
  }
  cli->option_defaults()->group("Opciones");
  cli->set_help_flag("-h,--help", "Muestra esta ayuda y termina");
  cli->require_subcommand(1);

  CLI::App* preguntas = addCommand(cli.get(), "preguntas", "Las preguntas del juego como archivo CSV");
  preguntas->require_subcommand(1);
  CLI::App* exportar = addCommand(preguntas, "exportar", "Escribe las preguntas en ARCHIVO.csv");
  exportar->add_option("ARCHIVO", c.exportFile, "Archivo CSV que se escribe")->type_name("")->required();
  addSeparator(exportar, c.dialect);
  addFolders(exportar, c.folders);
  CLI::App* importar =
      addCommand(preguntas, "importar", "Reemplaza las preguntas por las de ARCHIVO.csv, para todos los perfiles");
  importar
      ->add_option("ARCHIVO", c.importFile,
                   "Archivo CSV: actividad,nivel,pregunta,respuesta[,nombre_actividad,dibujo,pista]"
                   " (o separado por punto y coma)")
      ->type_name("")
      ->required();
  addFolders(importar, c.folders);

  CLI::App* progreso = addCommand(cli.get(), "progreso", "El progreso de cada perfil, para una hoja de cálculo");
  progreso->add_option("--csv", c.progressFile, "Una fila por perfil y nivel")->type_name("ARCHIVO");
  progreso->add_option("--respuestas", c.answersFile, "Una fila por respuesta dada")->type_name("ARCHIVO");
  addSeparator(progreso, c.dialect);
  addFolders(progreso, c.folders);

  CLI::App* escuela = addCommand(cli.get(), "escuela", "Esta mesa y el servidor de la escuela");
  escuela->require_subcommand(1);
  CLI::App* estado =
      addCommand(escuela, "estado", "Cuándo se sincronizó la mesa por última vez y cuántos registros esperan");
  addFolders(estado, c.folders);
  return cli;
}

}  // namespace

bool isTeacherCommand(const std::vector<std::string>& args) {
  return !args.empty() && (args.front() == "preguntas" || args.front() == "progreso" || args.front() == "escuela");
}

std::string teacherManPage() {
  Choices unused;
  const auto cli = commandLine(unused);
  return manpage::commandEntries(*cli, "mesarion");
}

int runTeacherCommand(const std::vector<std::string>& args, const fs::path& executable, std::ostream& out,
                      std::ostream& err) {
  Choices c;
  const auto cli = commandLine(c);
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    cli->parse(reversed);
  } catch (const CLI::CallForHelp&) {
    out << cli->help() << "\n";
    return 0;
  } catch (const CLI::ParseError& e) {
    // A subcommand's help is asked as "mesarion preguntas importar --help".
    if (e.get_exit_code() == 0) {
      out << cli->help() << "\n";
      return 0;
    }
    const std::string complaint = cliComplaint(e, *cli,
                                               {"no se esperaba:", "solo va con", "dado más de una vez",
                                                "necesita un valor", "falta:", "falta el subcomando"});
    err << "mesarion: " << complaint << "\nPruebe 'mesarion " << args.front() << " --help'.\n";
    return 2;
  }
  // The commands write nothing to the game's log file; their messages are for the terminal.
  if (cli->got_subcommand("escuela")) return schoolStatus(c.folders, out);
  const CLI::App* preguntas = cli->get_subcommand("preguntas");
  if (preguntas->got_subcommand("exportar")) {
    return exportQuestions(c.folders, c.dialect, executable, c.exportFile, out, err);
  }
  if (preguntas->got_subcommand("importar")) return importQuestions(c.folders, executable, c.importFile, out, err);
  return writeProgress(c.folders, c.dialect, c.progressFile, c.answersFile, out, err);
}

}  // namespace mesarion::app
