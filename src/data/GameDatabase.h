// The game database: locating or preparing the file, the one connection, and
// the query routines every database user runs on it (updates, single values,
// the level percentage, selects read row by row). Owns the connection and, while
// a routine runs, that routine's statement; a statement is released as soon as
// its rows have been read. ComandoDB wraps one of these for its scene.
// Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "data/CheckMark.h"
#include "data/Row.h"
#include "data/Schema.h"
#include "engine/Platform.h"
#include "store/Sqlite.h"

namespace mesarion::data {

// Which errors raised while handling a row are written to the information log
// (the loop then goes on with the next row); any other error ends the select.
enum class RowErrors {
  FormatOnly,  // only a value that cannot be read as the wanted type
  AnyKind,     // anything the row handler throws
};

// One answer a child gave, for the answer record.
struct AnswerRecord {
  std::string perfil;
  int actividad = 0;
  int nivel = 0;
  std::string pregunta;
  int figura = 0;
  bool correcta = false;
  // The first answer of a round puts a missed question on the child's review
  // list, or counts towards taking it off; `respuesta` is the right figure.
  bool primerIntento = false;
  int respuesta = 0;
};

class GameDatabase {
 public:
  using RowHandler = std::function<void(const Row&)>;

  // Makes the statements run while it lives one transaction, so that a crash or a
  // power cut leaves all of them in the file or none: commit() ends it, leaving
  // without commit() rolls it back. One at a time per database.
  class Transaction {
   public:
    // Throws DatabaseError when the transaction cannot begin.
    explicit Transaction(GameDatabase& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    // Throws DatabaseError; the statements are then rolled back.
    void commit();

   private:
    GameDatabase& db_;
    bool open_ = true;
  };

  GameDatabase() = default;
  ~GameDatabase();
  GameDatabase(const GameDatabase&) = delete;
  GameDatabase& operator=(const GameDatabase&) = delete;

  // Where the file lives on this platform: the packaged file itself in the
  // editor and on iOS, a copy in the writable data folder elsewhere.
  static std::filesystem::path locate(const engine::Platform& platform, std::string_view fileName);
  static bool usesWritableCopy(engine::PlatformKind kind);

  // Finds or prepares the file and opens it. A writable copy is made from the
  // packaged file while none exists (an information line says so); a copy that
  // SQLite reports as damaged (or an empty file, or one that fails the check
  // CheckMark asks for), or one without the game's
  // tables while the packaged file has them, is moved aside with a time stamp,
  // copied again and one error line says so; a copy that holds the game's
  // levels but some cells of the wrong type is salvaged: every row that reads
  // is kept in a new copy, and one error line says what was not. Throws DatabaseError when the file
  // cannot be prepared or opened.
  // The question bank is then brought up to date (progress kept) from the
  // packaged file, or from `mainDatabase` when a teacher's own questions are
  // there; a failing update is a warning and the file is played as it is.
  void open(const engine::Platform& platform, std::string_view fileName = schema::kDatabaseFileName,
            const std::filesystem::path& mainDatabase = {});
  // Opens an existing file as it is: no copy, no repair. Throws DatabaseError.
  void openFile(const std::filesystem::path& file);
  // Closes the connection. Called while a routine is reading rows, it closes
  // once that routine has released its statement. A file that passed its check
  // (or needed none), that no other connection changed meanwhile and no statement
  // found damaged is marked clean, so the next open need not read it through.
  void close() noexcept;
  // The check the last open ran on the file.
  FileCheck lastCheck() const { return lastCheck_; }

  bool isOpen() const { return connection_.isOpen(); }
  // Whether the open file takes a write: one is made in a transaction that is
  // rolled back. Empty when it does (or another program holds the file just
  // now); otherwise SQLite's reason.
  std::string checkWritable();
  // The connection, for pragmas (a size limit, a read-only switch).
  engine::sqlite::Connection& connection() { return connection_; }
  // The database file (empty before the first open).
  const std::filesystem::path& file() const { return file_; }
  // "URI=file:" + the file, for messages; the file is opened by path.
  const std::string& connectionString() const { return connectionString_; }
  // The text of the statement run last.
  const std::string& lastStatement() const { return lastStatement_; }
  // True while a routine holds a statement (reading its rows).
  bool hasStatement() const { return running_ > 0; }

  // Runs a statement for its effect; one that matches no row changes nothing.
  void update(std::string_view sql);
  // The first value of the first row as a 32-bit integer; 0 when there is no row
  // or the value is NULL.
  std::int32_t scalar(std::string_view sql);
  // The first value of the first row as text; empty when there is no row or the value is NULL.
  std::string text(std::string_view sql);
  // (part x 100) / all levels in integer division, as a float. `partCount` is one
  // of the level counts. An empty Niveles table gives 0 and a warning.
  float levelPercentage(std::string_view partCount);
  // Runs a select and hands every row to onRow, in the order SQLite returns them.
  void select(std::string_view sql, RowErrors caught, const RowHandler& onRow);
  // Adds one row to the answer record, stamped with the current UTC time, and
  // for a first try brings the review list up to date with it, both or
  // neither. The texts are bound as values, never joined into the statement.
  // Throws DatabaseError.
  void recordAnswer(const AnswerRecord& answer);

 private:
  class Running;

  void connect();
  // Runs SQLite's check; throws DatabaseError with SQLITE_CORRUPT when it fails.
  void runCheck(FileCheck check, const std::string& opening);
  // Closes the connection, marking the file clean when it may be.
  void finishConnection() noexcept;
  // Sets the copy aside, copies the packaged file again and opens it; one error
  // line says why (`fault`, after the file's name). Throws DatabaseError when the
  // new copy cannot be made or opened.
  void replaceCopy(const engine::Platform& platform, std::string_view fileName, const std::string& fault);
  // Sets aside a copy whose cells do not all read (`problem`), copies the packaged
  // file again and keeps in it every row of the old one that reads; one error
  // line says what could not be kept. Throws DatabaseError when the new copy
  // cannot be made or opened.
  void salvageCopy(const engine::Platform& platform, std::string_view fileName, const std::string& problem);
  // Throws DatabaseError, closing the file untouched, when a newer game wrote it.
  void refuseNewerLayout();
  // Runs the layout steps the file lacks; one that fails is logged and tried at the next open.
  void upgradeLayout();
  void updateContent(const engine::Platform& platform, std::string_view fileName,
                     const std::filesystem::path& mainDatabase);
  void insertAnswer(const std::string& text, const AnswerRecord& answer, std::chrono::system_clock::time_point now);
  void undoSavepoint() noexcept;
  void refuseWhileRunning() const;
  void requireOpen(std::string_view sql) const;
  engine::sqlite::Statement prepare(const std::string& sql);
  bool step(engine::sqlite::Statement& statement, const std::string& sql);
  [[noreturn]] void statementFailed(const std::string& sql, const std::exception& e) const;

  engine::sqlite::Connection connection_;
  std::filesystem::path file_;
  std::string connectionString_;
  std::string lastStatement_;
  int running_ = 0;
  bool closeWhenDone_ = false;
  FileCheck lastCheck_ = FileCheck::None;
  // Whether the open file passed its check or needed none, when it was last read
  // through, and SQLite's count of other connections' changes at the open.
  bool knownSound_ = false;
  std::int64_t checkedAt_ = 0;
  std::int64_t dataVersion_ = 0;
  // A statement was told the file is damaged: it is not marked clean.
  mutable bool damageSeen_ = false;
};

}  // namespace mesarion::data
