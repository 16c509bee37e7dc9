#include "school/table/ClassContent.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "common/Log.h"
#include "data/ContentUpdate.h"
#include "data/QuestionBank.h"
#include "data/Schema.h"
#include "data/Profiles.h"
#include "school/table/TableFiles.h"
#include "store/Sqlite.h"

namespace mesarion::school {

namespace fs = std::filesystem;
namespace sqlite = engine::sqlite;
namespace log = engine::log;
using nlohmann::json;

namespace {

constexpr const char* kContentPath = "/api/v1/contenido";
// What a school could sensibly send: a class's file is at most half a megabyte at the server.
constexpr std::size_t kMaxContentBytes = 64 * 1024 * 1024;

// The kept questions of each class, by its name; nothing that is not a class's text.
std::map<std::string, std::string> keptContent(const fs::path& dataRoot) {
  std::map<std::string, std::string> kept;
  const std::optional<std::string> text = readWholeFile(dataRoot / kContentFile);
  if (!text) return kept;
  const json file = json::parse(*text, nullptr, false);
  if (!file.is_object() || !file.contains("clases") || !file["clases"].is_array()) return kept;
  for (const json& c : file["clases"]) {
    if (!c.is_object() || !c.contains("nombre") || !c["nombre"].is_string() || !c.contains("preguntas") ||
        !c["preguntas"].is_string()) {
      continue;
    }
    kept.emplace(c["nombre"].get<std::string>(), c["preguntas"].get<std::string>());
  }
  return kept;
}

// One transaction of the child's file, as the merge of other tables' progress: the
// game's own writes wait for it a moment and never find half a bank. The levels the
// new questions open are no news for the server, so the outbox is kept out of it.
void writeQuestionsInto(const fs::path& file, const std::vector<data::Question>& questions, std::int64_t version,
                        bool commit) {
  sqlite::Connection db(file, sqlite::OpenMode::ReadWrite);
  db.exec("BEGIN IMMEDIATE");
  try {
    db.exec("UPDATE EscuelaAlumno SET Fusionando = 1");
    data::writeQuestions(db, questions, version);
    db.exec("UPDATE EscuelaAlumno SET Fusionando = 0");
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

// The files of a class's children that do not have its questions yet. A file the game
// has not brought up to date is left for the next pass, after the game has opened it.
std::vector<fs::path> filesToWrite(const fs::path& dataRoot, const json& children,
                                   const std::map<std::int64_t, std::string>& profiles, std::int64_t version) {
  std::vector<fs::path> files;
  for (const json& child : children) {
    if (!child.is_object() || !child.contains("id") || !child["id"].is_number_integer()) continue;
    const auto name = profiles.find(child["id"].get<std::int64_t>());
    if (name == profiles.end()) continue;
    const fs::path file = data::profileFolder(dataRoot, name->second) / data::schema::kDatabaseFileName;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) continue;
    sqlite::Connection db(file, sqlite::OpenMode::ReadOnly);
    if (!hasTable(db, "Bandeja") || !hasTable(db, "Contenido")) continue;
    const data::ContentVersion has = data::contentVersionOf(db);
    if (has.propia && has.version == version) continue;
    files.push_back(file);
  }
  return files;
}

void applyToClass(const fs::path& dataRoot, const std::string& className, const json& children,
                  const std::map<std::int64_t, std::string>& profiles, const std::string& csv) {
  const data::ParsedQuestions parsed = data::parseQuestions(csv);
  if (!parsed.problems.empty()) {
    log::warning("School: the questions kept for class " + className + " do not pass the check; not used");
    return;
  }
  const std::int64_t version = contentVersion(csv);
  std::vector<fs::path> files;
  try {
    files = filesToWrite(dataRoot, children, profiles, version);
    for (const fs::path& file : files) writeQuestionsInto(file, parsed.questions, version, false);
  } catch (const sqlite::Error& e) {
    log::warning("School: the questions of class " + className + " wait for the next pass: " + e.what());
    return;
  }
  for (const fs::path& file : files) {
    try {
      writeQuestionsInto(file, parsed.questions, version, true);
    } catch (const sqlite::Error& e) {
      // Its stamp still differs: the next pass writes it.
      log::warning("School: a child's file takes the class's questions at the next pass: " + std::string(e.what()));
    }
  }
}

}  // namespace

std::int64_t contentVersion(const std::string& csv) {
  // FNV-1a: the same text gives the same stamp on every table and every run.
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : csv) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  // Positive and never 0, which the game reads as no stamp at all.
  const auto stamp = static_cast<std::int64_t>(hash >> 1);
  return stamp == 0 ? 1 : stamp;
}

bool fetchClassContent(httplib::Client& client, const httplib::Headers& headers, const fs::path& dataRoot) {
  auto reply = client.Get(kContentPath, headers);
  if (!reply || reply->status != 200) return false;
  if (reply->body.size() > kMaxContentBytes) {
    log::warning("School: the classes' questions are too large; the kept ones stay");
    return false;
  }
  const json given = json::parse(reply->body, nullptr, false);
  if (!given.is_object() || !given.contains("clases") || !given["clases"].is_array()) {
    log::warning("School: the classes' questions cannot be read; the kept ones stay");
    return false;
  }
  const std::map<std::string, std::string> kept = keptContent(dataRoot);
  std::map<std::string, std::string> next;
  for (const json& c : given["clases"]) {
    if (!c.is_object() || !c.contains("nombre") || !c["nombre"].is_string()) continue;
    const std::string name = c["nombre"].get<std::string>();
    const bool readable = c.contains("preguntas") && c["preguntas"].is_string();
    if (readable && data::parseQuestions(c["preguntas"].get<std::string>()).problems.empty()) {
      next[name] = c["preguntas"].get<std::string>();
      continue;
    }
    log::warning("School: the questions of class " + name + " do not pass the check; the kept ones stay");
    if (const auto old = kept.find(name); old != kept.end()) next[name] = old->second;
  }
  json file{{"clases", json::array()}};
  for (const auto& [name, csv] : next) file["clases"].push_back({{"nombre", name}, {"preguntas", csv}});
  const std::string text = file.dump();
  if (readWholeFile(dataRoot / kContentFile) != text) writeAtomically(dataRoot / kContentFile, text);
  return true;
}

void applyClassContent(const fs::path& dataRoot, const json& roster,
                       const std::map<std::int64_t, std::string>& profiles) {
  if (!roster.is_object() || !roster.contains("clases") || !roster["clases"].is_array()) return;
  const std::map<std::string, std::string> kept = keptContent(dataRoot);
  for (const json& c : roster["clases"]) {
    if (!c.is_object() || !c.contains("nombre") || !c["nombre"].is_string() || !c.contains("alumnos") ||
        !c["alumnos"].is_array()) {
      continue;
    }
    const std::string name = c["nombre"].get<std::string>();
    const auto csv = kept.find(name);
    if (csv == kept.end()) continue;
    applyToClass(dataRoot, name, c["alumnos"], profiles, csv->second);
  }
}

}  // namespace mesarion::school
