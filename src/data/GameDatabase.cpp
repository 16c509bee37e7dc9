#include "data/GameDatabase.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "data/AnswerTime.h"
#include "data/ContentUpdate.h"
#include "data/Layout.h"
#include "data/DatabaseError.h"
#include "data/PackagedCopy.h"
#include "data/ReviewList.h"
#include "data/Salvage.h"
#include "data/SchemaCheck.h"
#include "data/Statements.h"
#include "common/Log.h"
#include "store/Settings.h"

namespace mesarion::data {

namespace fs = std::filesystem;
namespace sqlite = engine::sqlite;
namespace log = engine::log;

// Counts the routines reading rows, so that close() never pulls the connection
// from under a statement that is still being stepped.
class GameDatabase::Running {
 public:
  // Declare the guard before the statement it covers: locals are destroyed in reverse order, so
  // the statement is released before the guard may close the connection.
  explicit Running(GameDatabase& db) : db_(db) { ++db_.running_; }
  ~Running() {
    // The count drops before close() is called, which would otherwise only put the closing off
    // again. With an update() inside a row handler it goes 2, 1, 0, and only the outer guard
    // closes.
    if (--db_.running_ == 0 && db_.closeWhenDone_) db_.close();
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

 private:
  GameDatabase& db_;
};

GameDatabase::~GameDatabase() { close(); }

// When BEGIN fails the constructor throws, so the destructor never runs and no ROLLBACK is sent.
// IMMEDIATE takes the write lock here, so a busy file shows up now and not at the first write.
GameDatabase::Transaction::Transaction(GameDatabase& db) : db_(db) {
  constexpr const char* kBegin = "BEGIN IMMEDIATE";
  db_.requireOpen(kBegin);
  try {
    db_.connection_.exec(kBegin);
  } catch (const sqlite::Error& e) {
    db_.statementFailed(kBegin, e);
  }
}

// Leaving the scope without commit(), by an exception or an early return, undoes the work. A
// connection closed meanwhile needs nothing, as SQLite rolls back on closing. Errors are logged
// because a destructor must not throw.
GameDatabase::Transaction::~Transaction() {
  if (!open_ || !db_.connection_.isOpen()) return;
  try {
    db_.connection_.exec("ROLLBACK");
  } catch (const sqlite::Error& e) {
    log::error("Database " + db_.file_.string() + ": the rollback failed: " + e.what());
  }
}

void GameDatabase::Transaction::commit() {
  constexpr const char* kCommit = "COMMIT";
  db_.requireOpen(kCommit);
  try {
    db_.connection_.exec(kCommit);
  } catch (const sqlite::Error& e) {
    db_.statementFailed(kCommit, e);
  }
  // Cleared only once COMMIT has succeeded, so a failed commit is still rolled back by the
  // destructor.
  open_ = false;
}

fs::path GameDatabase::locate(const engine::Platform& platform, std::string_view fileName) {
  if (usesWritableCopy(platform.kind())) return platform.dataFolder() / fileName;
  return platform.assetsFolder() / schema::kPackagedFolder / fileName;
}

bool GameDatabase::usesWritableCopy(engine::PlatformKind kind) {
  // There is no default case, so compilers that check enum switches can point out a platform added
  // later.
  switch (kind) {
    case engine::PlatformKind::Editor:
    case engine::PlatformKind::IOS: return false;
    case engine::PlatformKind::Android:
    case engine::PlatformKind::LinuxDesktop: return true;
  }
  return true;
}

namespace {

// Only a definite answer counts: a file that cannot be read just now (locked by
// another program) is not replaced; its statements report the failure instead.
std::string schemaProblemOf(sqlite::Connection& connection) {
  try {
    return findSchemaProblem(connection);
  } catch (const sqlite::Error&) {
    return {};
  }
}

bool packagedHasSchema(const engine::Platform& platform, std::string_view fileName) {
  const fs::path packaged = platform.assetsFolder() / schema::kPackagedFolder / fileName;
  try {
    sqlite::Connection shipped(packaged, sqlite::OpenMode::ReadOnly);
    return findSchemaProblem(shipped).empty();
  } catch (const sqlite::Error&) {
    return false;
  }
}

}  // namespace

void GameDatabase::open(const engine::Platform& platform, std::string_view fileName, const fs::path& mainDatabase) {
  refuseWhileRunning();
  close();
  file_ = locate(platform, fileName);
  connectionString_ = "URI=file:" + file_.string();
  if (!usesWritableCopy(platform.kind())) {
    connect();
    return;
  }

  std::error_code ec;
  // A copy that was interrupted is never used; it is simply made again.
  const fs::path leftover = temporaryCopyPath(file_);
  if (fs::is_regular_file(fs::symlink_status(leftover, ec))) fs::remove(leftover, ec);
  if (!fs::exists(fs::symlink_status(file_, ec))) {
    copyPackagedDatabase(platform, fileName, file_);
    log::info("The database " + file_.string() + " was copied from the packaged database");
  }

  try {
    connect();
  } catch (const DatabaseError& e) {
    if (!(e.code() == SQLITE_CORRUPT || e.code() == SQLITE_NOTADB)) throw;
    replaceCopy(platform, fileName, std::string("is damaged (") + e.what() + ")");
    updateContent(platform, fileName, mainDatabase);
    upgradeLayout();
    return;
  }
  // Before anything may replace it: a newer game's file is left for that game.
  refuseNewerLayout();
  // A sound file without the game's tables (another program's, or from an older
  // layout) cannot be played on. The shipped file takes its place, unless it
  // lacks them too: then there is nothing better, and the statements say what is missing.
  const std::string problem = schemaProblemOf(connection_);
  if (!problem.empty() && packagedHasSchema(platform, fileName)) {
    if (holdsProgress(connection_, file_)) {
      salvageCopy(platform, fileName, problem);
    } else {
      replaceCopy(platform, fileName, "does not hold the game's tables (" + problem + ")");
    }
  }
  updateContent(platform, fileName, mainDatabase);
  upgradeLayout();
}

void GameDatabase::refuseNewerLayout() {
  try {
    data::refuseNewerLayout(connection_);
  } catch (const NewerLayout& e) {
    finishConnection();
    throw DatabaseError("Opening the database " + file_.string(), e.what());
  }
}

void GameDatabase::upgradeLayout() {
  try {
    if (const int ran = data::upgradeLayout(connection_); ran > 0) {
      log::info("The layout of " + file_.string() + " was brought up to version " +
                std::to_string(currentLayoutVersion()));
    }
  } catch (const sqlite::Error& e) {
    // Each step only speeds the game up or adds what a later step builds on; a file
    // that cannot take one (read only, a full disk) is played as it is, and the
    // step is tried again at the next start.
    log::warning("The layout of " + file_.string() + " could not be brought up to date: " + e.what());
  }
}

void GameDatabase::updateContent(const engine::Platform& platform, std::string_view fileName,
                                 const fs::path& mainDatabase) {
  const fs::path packaged = platform.assetsFolder() / schema::kPackagedFolder / fileName;
  fs::path source = contentSourceFor(packaged, mainDatabase);
  std::error_code ec;
  if (fs::equivalent(source, file_, ec)) source = packaged;
  if (!fs::is_regular_file(source, ec)) return;
  try {
    if (updateContentFrom(connection_, source)) {
      log::info("The questions of " + file_.string() + " were brought up to date from " + source.string() +
                "; the progress was kept");
    }
  } catch (const sqlite::Error& e) {
    log::warning("The questions of " + file_.string() + " could not be brought up to date from " + source.string() +
                 ": " + e.what());
  }
}

void GameDatabase::replaceCopy(const engine::Platform& platform, std::string_view fileName, const std::string& fault) {
  connection_.close();
  const fs::path aside = engine::setAsideDamagedFile(file_);
  try {
    copyPackagedDatabase(platform, fileName, file_);
    connect();
  } catch (const std::exception& again) {
    connection_.close();
    throw DatabaseError("Copying the packaged database again over " + file_.string() + ", which " + fault +
                            " and was moved to " + aside.string(),
                        again.what());
  }
  log::error("The database " + file_.string() + " " + fault + "; it was moved to " + aside.string() +
             " and the packaged database was copied again: the progress kept in that file was reset");
}

void GameDatabase::salvageCopy(const engine::Platform& platform, std::string_view fileName,
                               const std::string& problem) {
  connection_.close();
  const fs::path aside = engine::setAsideDamagedFile(file_);
  try {
    copyPackagedDatabase(platform, fileName, file_);
    connect();
  } catch (const std::exception& again) {
    connection_.close();
    throw DatabaseError("Copying the packaged database again over " + file_.string() +
                            ", whose data could not all be read (" + problem + ") and which was moved to " +
                            aside.string(),
                        again.what());
  }
  SalvageReport report;
  try {
    report = salvageInto(connection_, aside);
  } catch (const sqlite::Error& e) {
    log::error("The database " + file_.string() + " holds data that cannot be read (" + problem +
               "); it was moved to " + aside.string() +
               " and the packaged database was copied again, but nothing of it could be kept (" + e.what() +
               "): the progress kept in that file was reset");
    return;
  }
  std::string lost;
  for (const std::string& piece : report.lost) lost += (lost.empty() ? "" : "; ") + piece;
  // For the adult who looks: in the game's language, what stayed and what did not.
  log::error("La base de datos " + file_.string() + " tenía datos que no se podían leer (" + problem +
             "); se guardó aparte en " + aside.string() + " y se conservó todo lo que se lee" +
             (lost.empty() ? std::string(".") : ". No se pudo conservar: " + lost + "."));
}

std::string GameDatabase::checkWritable() {
  if (!connection_.isOpen()) return "no database is open";
  return connection_.writeProblem();
}

void GameDatabase::openFile(const fs::path& file) {
  refuseWhileRunning();
  close();
  file_ = file;
  connectionString_ = "URI=file:" + file_.string();
  connect();
}

void GameDatabase::connect() {
  knownSound_ = false;
  damageSeen_ = false;
  const std::string opening = "Opening the database " + file_.string();
  std::error_code ec;
  const auto size = fs::file_size(file_, ec);
  if (ec) throw DatabaseError(opening, ec.message());
  // No database of ours is empty: a zero-length file is what is left of a lost copy.
  if (size == 0) throw DatabaseError(opening, "it is an empty file", SQLITE_NOTADB);
  // Before SQLite first reads the file, which rolls back a write that was cut short.
  const auto now = std::chrono::system_clock::now();
  const CheckNeeded needed = checkNeeded(file_, now);
  lastCheck_ = needed.check;
  try {
    connection_ = sqlite::Connection(file_, sqlite::OpenMode::ReadWrite);
    // Progress must survive a power cut once an update returns.
    connection_.exec("PRAGMA synchronous=FULL");
    runCheck(needed.check, opening);
    checkedAt_ = needed.check == FileCheck::None ? needed.checkedAt : secondsSinceEpoch(now);
    // Until a clean close takes it off, a game that stops here leaves the file to be checked whole.
    markInUse(file_);
    sqlite::Statement version = connection_.prepare("PRAGMA data_version");
    dataVersion_ = version.step() ? version.getInt64(0) : 0;
    knownSound_ = true;
  } catch (const sqlite::Error& e) {
    connection_.close();
    throw DatabaseError(opening, e.what(), e.code() & 0xff);
  } catch (...) {
    connection_.close();
    throw;
  }
}

void GameDatabase::runCheck(FileCheck check, const std::string& opening) {
  if (check == FileCheck::None) return;
  if (check == FileCheck::Full) {
    log::info("The database " + file_.string() + " was not closed cleanly after its last use: it is checked whole");
  }
  sqlite::Statement statement =
      connection_.prepare(check == FileCheck::Full ? "PRAGMA integrity_check(1)" : "PRAGMA quick_check(1)");
  if (!statement.step()) return;
  const std::string verdict = statement.getString(0);
  if (verdict != "ok") throw DatabaseError(opening, "it fails its check: " + verdict, SQLITE_CORRUPT);
}

void GameDatabase::finishConnection() noexcept {
  if (!connection_.isOpen()) return;
  bool clean = knownSound_ && !damageSeen_;
  if (clean) {
    // Another connection's writes are not this one's to vouch for.
    try {
      sqlite::Statement version = connection_.prepare("PRAGMA data_version");
      clean = version.step() && version.getInt64(0) == dataVersion_;
    } catch (const sqlite::Error&) {
      clean = false;
    }
  }
  connection_.close();
  knownSound_ = false;
  if (clean) markClean(file_, checkedAt_);
}

// A new connection must not replace the one a row loop is still stepping on.
void GameDatabase::refuseWhileRunning() const {
  if (running_ > 0) throw std::logic_error("The database cannot be reopened while a query reads its rows");
}

void GameDatabase::close() noexcept {
  if (running_ > 0) {
    closeWhenDone_ = true;
    return;
  }
  closeWhenDone_ = false;
  finishConnection();
}

void GameDatabase::requireOpen(std::string_view sql) const {
  if (connection_.isOpen()) return;
  throw DatabaseError("Running the statement \"" + std::string(sql) + "\"",
                      "no database is open" + (file_.empty() ? std::string() : " (last file: " + file_.string() + ")"));
}

void GameDatabase::statementFailed(const std::string& sql, const std::exception& e) const {
  const auto* sqliteError = dynamic_cast<const sqlite::Error*>(&e);
  // The file is then checked whole at its next open.
  if (sqliteError != nullptr && sqliteError->isDamagedFile()) damageSeen_ = true;
  throw DatabaseError("Running the statement \"" + sql + "\" on the database " + file_.string(), e.what(),
                      sqliteError != nullptr ? (sqliteError->code() & 0xff) : 0);
}

sqlite::Statement GameDatabase::prepare(const std::string& sql) {
  requireOpen(sql);
  // Set before preparing, so that a statement that fails to prepare is recorded too.
  lastStatement_ = sql;
  try {
    return connection_.prepare(sql);
  } catch (const sqlite::Error& e) {
    statementFailed(sql, e);
  }
}

bool GameDatabase::step(sqlite::Statement& statement, const std::string& sql) {
  try {
    return statement.step();
  } catch (const sqlite::Error& e) {
    statementFailed(sql, e);
  }
}

void GameDatabase::update(std::string_view sql) {
  const std::string text(sql);
  Running running(*this);
  sqlite::Statement statement = prepare(text);
  // One step runs a statement that returns no rows to its end; any row it did return would be
  // ignored.
  step(statement, text);
}

std::int32_t GameDatabase::scalar(std::string_view sql) {
  const std::string text(sql);
  Running running(*this);
  sqlite::Statement statement = prepare(text);
  // No row, no column and NULL (such as SUM over no rows) all give 0, so a caller cannot tell them
  // from a real zero.
  if (!step(statement, text) || statement.columnCount() == 0 || statement.isNull(0)) return 0;
  try {
    return statement.getInt32(0);
  } catch (const sqlite::Error& e) {
    statementFailed(text, e);
  }
}

std::string GameDatabase::text(std::string_view sql) {
  const std::string statementText(sql);
  Running running(*this);
  sqlite::Statement statement = prepare(statementText);
  if (!step(statement, statementText) || statement.columnCount() == 0 || statement.isNull(0)) return {};
  try {
    return statement.getString(0);
  } catch (const sqlite::Error& e) {
    statementFailed(statementText, e);
  }
}

// The division is between integers, so the result is a whole percentage rounded down: 2 of 3
// levels gives 200 / 3 = 66, returned as 66.0.
float GameDatabase::levelPercentage(std::string_view partCount) {
  const std::int32_t total = scalar(sql::countAllLevels());
  const std::int32_t part = scalar(partCount);
  if (total <= 0) {
    log::warning("Database " + file_.string() + ": the table Niveles has no rows; the level percentage is 0");
    return 0.0F;
  }
  // In 64 bits: part x 100 must not overflow, and the quotient is the same.
  return static_cast<float>(static_cast<std::int64_t>(part) * 100 / total);
}

// Hands each row to onRow in turn. A FormatError costs only its own row; other exceptions do the
// same under AnyKind and otherwise end the loop and reach the caller. The handler may run further
// statements, since each takes its own guard, but it must not reopen the database.
void GameDatabase::select(std::string_view sql, RowErrors caught, const RowHandler& onRow) {
  const std::string text(sql);
  const std::string file = file_.string();
  Running running(*this);
  sqlite::Statement statement = prepare(text);
  const Row row(statement, text, file);
  // The step lies outside the inner try, so a failure of the statement itself ends the loop
  // whatever `caught` says.
  while (step(statement, text)) {
    try {
      onRow(row);
    } catch (const FormatError& e) {
      log::info(e.what());
    } catch (const std::exception& e) {
      if (caught != RowErrors::AnyKind) throw;
      log::info(e.what());
    }
  }
}

void GameDatabase::recordAnswer(const AnswerRecord& answer) {
  const std::string text =
      "INSERT INTO Respuestas (Momento, Perfil, Actividad, Nivel, Pregunta, Figura, Correcta) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
  Running running(*this);
  const auto now = std::chrono::system_clock::now();
  // Inside the caller's transaction or alone: the row and the list change together.
  const std::string begin = "SAVEPOINT respuesta";
  requireOpen(begin);
  try {
    connection_.exec(begin);
  } catch (const sqlite::Error& e) {
    statementFailed(begin, e);
  }
  try {
    insertAnswer(text, answer, now);
    if (answer.primerIntento) {
      recordFirstTry(connection_, {answer.actividad, answer.pregunta, answer.respuesta}, answer.correcta,
                     localDay(now));
    }
    connection_.exec("RELEASE respuesta");
  } catch (const sqlite::Error& e) {
    undoSavepoint();
    statementFailed(text, e);
  } catch (...) {
    undoSavepoint();
    throw;
  }
}

void GameDatabase::undoSavepoint() noexcept {
  try {
    connection_.exec("ROLLBACK TO respuesta; RELEASE respuesta");
  } catch (const sqlite::Error& e) {
    log::error("Database " + file_.string() + ": the answer could not be undone: " + e.what());
  }
}

void GameDatabase::insertAnswer(const std::string& text, const AnswerRecord& answer,
                                std::chrono::system_clock::time_point now) {
  sqlite::Statement statement = prepare(text);
  try {
    statement.bind(1, utcTimestamp(now));
    statement.bind(2, answer.perfil);
    statement.bind(3, answer.actividad);
    statement.bind(4, answer.nivel);
    statement.bind(5, answer.pregunta);
    statement.bind(6, answer.figura);
    statement.bind(7, answer.correcta ? 1 : 0);
  } catch (const sqlite::Error& e) {
    statementFailed(text, e);
  }
  step(statement, text);
}

}  // namespace mesarion::data
