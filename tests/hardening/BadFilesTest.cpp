// The real program started on a data folder with progress in it and one file
// broken or missing: every case ends without a crash, with one clear message
// naming the file, and with the good data still there (a damaged file is set
// aside with its bytes, not deleted); a game database the packaged one can
// restore is restored.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "data/PlayerKeys.h"
#include "store/Settings.h"
#include "store/Sqlite.h"
#include "support/DataFiles.h"
#include "support/TempDir.h"

namespace mesarion::testing {
namespace {

namespace fs = std::filesystem;
namespace keys = data::keys;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

constexpr int kMoney = 300;
// Generous: the game runs one second of game time, sanitizer builds are slow.
constexpr auto kRunTimeout = 120s;

// The folders of one start: a copy of the built assets that a case may break,
// and the data folder with the player's progress.
struct Folders {
  TempDir root;
  fs::path assets = root / "assets";
  fs::path data = root / "data";
  // The data folder the game is given; `data` unless the case makes it unusable.
  fs::path dataArg = data;
  // What the case wrote over a file, to be found again beside it.
  std::string brokenBytes;

  fs::path db() const { return data / "Mesarion.db"; }
  fs::path settings() const { return data / engine::Settings::kFileName; }
  fs::path scene(const char* name) const { return assets / "scenes" / name; }
};

std::string randomBytes(std::size_t size) {
  std::mt19937 rng(20240611);
  std::string bytes(size, '\0');
  for (auto& b : bytes) b = static_cast<char>(rng() & 0xff);
  return bytes;
}

void replaceIn(const fs::path& file, const std::string& from, const std::string& to) {
  std::string text = readBytes(file);
  const auto at = text.find(from);
  if (at == std::string::npos) throw std::runtime_error(file.string() + " has no " + from);
  writeBytes(file, text.replace(at, from.size(), to));
}

void overwrite(Folders& f, const fs::path& file, std::string bytes) {
  f.brokenBytes = std::move(bytes);
  writeBytes(file, f.brokenBytes);
}

// Which line says it: a log line at error or information level, or the
// program's own start-up error ("mesarion: ...").
enum class Said { Error, Info, StartUp };

// What the game database holds afterwards.
enum class Progress { Kept, Restored, Untouched };

struct BadFile {
  const char* name;
  void (*breakIt)(Folders& f);
  int exitStatus;
  Said said;
  // The file or folder the message names, and what it says of it.
  fs::path (*names)(const Folders& f);
  const char* says;
  Progress progress;
  bool settingsKept;
  // The file whose broken bytes must be found set aside beside it, if any.
  fs::path (*setAside)(const Folders& f);
};

fs::path noFile(const Folders&) { return {}; }
fs::path theDb(const Folders& f) { return f.db(); }
fs::path theSettings(const Folders& f) { return f.settings(); }
fs::path theMap(const Folders& f) { return f.scene("mapa.json"); }
fs::path theDataArg(const Folders& f) { return f.dataArg; }

const std::vector<BadFile> kBadFiles = {
    {"MissingDatabase", [](Folders& f) { fs::remove(f.db()); }, 0, Said::Info, theDb,
     "copied from the packaged database", Progress::Restored, true, noFile},
    {"EmptyDatabase", [](Folders& f) { overwrite(f, f.db(), ""); }, 0, Said::Error, theDb, "is an empty file",
     Progress::Restored, true, theDb},
    {"TruncatedDatabase",
     [](Folders& f) {
       const std::string whole = readBytes(f.db());
       overwrite(f, f.db(), whole.substr(0, whole.size() / 2));
     },
     0, Said::Error, theDb, "is damaged", Progress::Restored, true, theDb},
    {"RandomBytesDatabase", [](Folders& f) { overwrite(f, f.db(), randomBytes(8192)); }, 0, Said::Error, theDb,
     "is damaged", Progress::Restored, true, theDb},
    {"WrongSchemaDatabase",
     [](Folders& f) {
       fs::remove(f.db());
       {
         engine::sqlite::Connection other(f.db(), engine::sqlite::OpenMode::ReadWriteCreate);
         other.exec("CREATE TABLE Notas (alumno TEXT, nota INTEGER); INSERT INTO Notas VALUES ('Ana', 7);");
       }
       f.brokenBytes = readBytes(f.db());
     },
     0, Said::Error, theDb, "does not hold the game's tables", Progress::Restored, true, theDb},
    // Right answers judged wrong and an empty map: the file passes for the game's
    // until the types of its columns are checked; its rows that read are kept,
    // its questions are the game's again.
    {"WrongTypedColumnsDatabase",
     [](Folders& f) {
       fs::remove(f.db());
       {
         engine::sqlite::Connection other(f.db(), engine::sqlite::OpenMode::ReadWriteCreate);
         other.exec(readBytes(fs::path(MESARION_SOURCE_DIR) / "assets/db/schema.sql"));
         other.exec(readBytes(fs::path(MESARION_SOURCE_DIR) / "assets/db/content.sql"));
         other.exec(
             "ALTER TABLE TablaActividades RENAME COLUMN Respuesta TO RespuestaVieja;"
             "ALTER TABLE TablaActividades ADD COLUMN Respuesta TEXT;"
             "UPDATE TablaActividades SET Respuesta = 'tres';");
       }
       f.brokenBytes = readBytes(f.db());
     },
     0, Said::Error, theDb, "No se pudo conservar: las preguntas", Progress::Restored, true, theDb},
    {"DamagedSettings", [](Folders& f) { overwrite(f, f.settings(), randomBytes(4096)); }, 0, Said::Error, theSettings,
     "is damaged", Progress::Kept, false, theSettings},
    {"MalformedScene", [](Folders& f) { writeBytes(f.scene("mapa.json"), "{ \"objects\": [ { \"name\": "); }, 1,
     Said::StartUp, theMap, "is not valid JSON", Progress::Untouched, true, noFile},
    {"SceneNamingAMissingPicture",
     [](Folders& f) { replaceIn(f.scene("mapa.json"), "\"picture\": \"fondo\"", "\"picture\": \"fondo-perdido\""); }, 1,
     Said::StartUp, theMap, "no picture named 'fondo-perdido'", Progress::Untouched, true, noFile},
    // A scene reached only later, from the map: found at start-up, not when the child gets there.
    {"MalformedLaterScene", [](Folders& f) { writeBytes(f.scene("tienda.json"), "{ \"objects\": [ "); }, 1,
     Said::StartUp, [](const Folders& f) { return f.scene("tienda.json"); }, "is not valid JSON", Progress::Untouched,
     true, noFile},
    // As root no permission keeps the game out, so the folder sits under a regular file.
    {"UnusableDataFolder",
     [](Folders& f) {
       overwrite(f, f.root / "archivo", "no es una carpeta");
       f.dataArg = f.root / "archivo" / "datos";
     },
     1, Said::StartUp, theDataArg, "cannot use the data folder", Progress::Untouched, true, noFile},
};

bool isLogLine(const std::string& line, const char* level) {
  return line.find(std::string("] [") + level + "] ") != std::string::npos;
}

// Everything on the terminal that is not an information line: what a teacher
// looking into a problem would have to read.
std::vector<std::string> complaints(const std::vector<std::string>& lines) {
  std::vector<std::string> found;
  for (const auto& line : lines) {
    if (!isLogLine(line, "info")) found.push_back(line);
  }
  return found;
}

std::vector<fs::path> setAsideBeside(const fs::path& file) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    if (entry.path().filename().string().starts_with(file.filename().string() + ".damaged-")) {
      found.push_back(entry.path());
    }
  }
  return found;
}

class BadFiles : public ::testing::TestWithParam<BadFile> {
 protected:
  // A player who has won level 1 with three stars, unlocked level 2, earned the
  // first badge and has 300 coins.
  BadFiles() {
    fs::copy(MESARION_BUILD_ASSETS, f.assets, fs::copy_options::recursive);
    fs::create_directories(f.data);
    fs::copy_file(f.assets / "db" / "Mesarion.db", f.db());
    {
      engine::sqlite::Connection db(f.db(), engine::sqlite::OpenMode::ReadWrite);
      db.exec(
          "UPDATE Niveles SET Estrellas = 3, Estado = 1, Record = 150 WHERE Nivel = 1;"
          "UPDATE Niveles SET Estado = 1 WHERE Nivel = 2;"
          "UPDATE RewardsUser SET Estado = 1 WHERE id = 1;");
    }
    engine::Settings settings(f.settings());
    settings.set(keys::DineroUsuario, kMoney);
    settings.set(keys::nivelActividad, 2);
    settings.set(keys::PrimerIngreso, 1);
  }

  // Level 1's stars, level 2's state and the first badge's state.
  std::vector<std::int64_t> progress() const {
    return {queryInt(f.db(), "SELECT Estrellas FROM Niveles WHERE Nivel = 1"),
            queryInt(f.db(), "SELECT Estado FROM Niveles WHERE Nivel = 2"),
            queryInt(f.db(), "SELECT Estado FROM RewardsUser WHERE id = 1")};
  }

  Folders f;
};

TEST_P(BadFiles, OneClearMessageNoCrashAndTheGoodDataKept) {
  const BadFile& c = GetParam();
  const std::vector<std::int64_t> won = progress();
  const std::vector<std::int64_t> shipped = {0, 0, 0};
  c.breakIt(f);

  const fs::path out = f.root / "game.out";
  const fs::path err = f.root / "game.err";
  ChildProcess game({MESARION_PROGRAM, "--headless", "--seconds", "1", "--scene", "1", "--tuio-port",
                     std::to_string(freeUdpPort()), "--data-dir", f.dataArg.string(), "--assets", f.assets.string()},
                    out, err);
  const auto status = game.wait(kRunTimeout);
  ASSERT_TRUE(status.has_value()) << "the game did not end";
  const std::string terminal = readBytes(err);
  ASSERT_TRUE(WIFEXITED(*status)) << describeStatus(*status) << "\n" << terminal;
  EXPECT_EQ(WEXITSTATUS(*status), c.exitStatus) << terminal;
  EXPECT_THAT(terminal, ::testing::Not(HasSubstr("Sanitizer")));
  EXPECT_THAT(terminal, ::testing::Not(HasSubstr("runtime error")));

  // One message, naming the file.
  const auto lines = linesOf(terminal);
  const auto others = complaints(lines);
  std::vector<std::string> messages;
  for (const auto& line : lines) {
    const bool kind = c.said == Said::Error  ? isLogLine(line, "error")
                      : c.said == Said::Info ? isLogLine(line, "info")
                                             : line.starts_with("mesarion: ");
    if (kind && line.find(c.names(f).string()) != std::string::npos) messages.push_back(line);
  }
  ASSERT_EQ(messages.size(), 1U) << terminal;
  EXPECT_THAT(messages[0], HasSubstr(c.says));
  EXPECT_EQ(others.size(), c.said == Said::Info ? 0U : 1U) << terminal;

  // The good data.
  switch (c.progress) {
    case Progress::Restored: EXPECT_EQ(progress(), shipped) << "the packaged database was not copied"; break;
    case Progress::Kept:
    case Progress::Untouched: EXPECT_EQ(progress(), won) << "the progress was lost"; break;
  }
  engine::Settings settings(f.settings());
  if (c.settingsKept) {
    EXPECT_EQ(settings.get(keys::DineroUsuario), kMoney);
    EXPECT_EQ(settings.get(keys::nivelActividad), 2);
  } else {
    EXPECT_FALSE(settings.has(keys::DineroUsuario));
  }
  {
    engine::sqlite::Connection db(f.db(), engine::sqlite::OpenMode::ReadOnly);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Niveles"), shippedLevels());
  }

  const fs::path broken = c.setAside(f);
  if (!broken.empty()) {
    const auto aside = setAsideBeside(broken);
    ASSERT_EQ(aside.size(), 1U) << "the broken file was not set aside once";
    EXPECT_EQ(readBytes(aside[0]), f.brokenBytes);
    EXPECT_THAT(messages[0], HasSubstr(aside[0].string()));
  } else {
    EXPECT_TRUE(setAsideBeside(f.db()).empty());
    EXPECT_TRUE(setAsideBeside(f.settings()).empty());
  }
  if (fs::exists(f.root / "archivo")) {
    EXPECT_EQ(readBytes(f.root / "archivo"), f.brokenBytes) << "the file in the way was changed";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadFiles, ::testing::ValuesIn(kBadFiles),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace mesarion::testing
