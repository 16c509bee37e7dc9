// Every text the child sees or hears from the packaged content and the screens
// that choose an activity, read by Debian's Spanish spell checker (hunspell with
// hunspell-es) and a short list of the game's own words.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "store/Sqlite.h"
#include "support/DataFiles.h"
#include "support/TempDir.h"

namespace mesarion::testing {
namespace {

namespace fs = std::filesystem;

// The words hunspell does not know in `texts`, one text a line; throws when it cannot run.
std::set<std::string> unknownWords(const std::vector<std::string>& texts) {
  TempDir dir;
  std::string all;
  for (const std::string& t : texts) all += t + "\n";
  writeBytes(dir / "textos.txt", all);
  const fs::path words = fs::path(MESARION_SOURCE_DIR) / "tests/data/palabras-del-juego.txt";
  // The word list is read as a personal dictionary: its comment lines are words no text holds.
  const std::string command = "hunspell -i UTF-8 -d es_ES -p '" + words.string() + "' -l < '" +
                              (dir / "textos.txt").string() + "' 2>&1; echo \"fin:$?\"";
  FILE* out = ::popen(command.c_str(), "r");
  if (out == nullptr) throw std::runtime_error("cannot run hunspell");
  std::string text;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, out) != nullptr) text += buffer;
  ::pclose(out);
  if (text.find("fin:0") == std::string::npos) throw std::runtime_error("hunspell failed: " + text);
  std::set<std::string> unknown;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    if (!line.empty() && !line.starts_with("fin:")) unknown.insert(line);
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return unknown;
}

std::vector<std::string> column(const std::string& sql) {
  TempDir dir;
  makeDatabase(dir / "Mesarion.db", Content::Shipped);
  engine::sqlite::Connection db(dir / "Mesarion.db", engine::sqlite::OpenMode::ReadOnly);
  auto rows = db.prepare(sql);
  std::vector<std::string> texts;
  while (rows.step()) texts.push_back(rows.getString(0));
  return texts;
}

void textsOf(const nlohmann::json& node, std::vector<std::string>& out) {
  if (node.is_object()) {
    for (const auto& [key, value] : node.items()) {
      if (key == "text" && value.is_object() && value.contains("text") && value["text"].is_string()) {
        const std::string t = value["text"];
        if (!t.empty()) out.push_back(t);
      }
      if (key != "comment") textsOf(value, out);
    }
  } else if (node.is_array()) {
    for (const auto& item : node) textsOf(item, out);
  }
}

struct Texts {
  const char* name;
  std::vector<std::string> (*read)();
};

std::vector<std::string> questions() { return column("SELECT Pregunta FROM TablaActividades"); }
std::vector<std::string> hints() {
  return column("SELECT Pista FROM TablaActividades WHERE Pista <> '' UNION ALL SELECT Pista FROM Actividades");
}
std::vector<std::string> activityNames() { return column("SELECT Nombre FROM Actividades"); }
std::vector<std::string> badgesAndAvatars() {
  return column(
      "SELECT Nombre FROM RewardsUser UNION ALL SELECT Descripcion FROM RewardsUser "
      "UNION ALL SELECT Nombre FROM ProductosTienda");
}
std::vector<std::string> choiceScreens() {
  std::vector<std::string> texts;
  for (const char* scene : {"menu.json", "mapa.json", "actividades.json"}) {
    textsOf(nlohmann::json::parse(readSourceFile(std::string("assets/scenes/") + scene)), texts);
  }
  // What the review target writes under itself.
  texts.push_back("1 pregunta");
  texts.push_back("3 preguntas");
  return texts;
}

class SpanishTexts : public ::testing::TestWithParam<Texts> {};

TEST_P(SpanishTexts, AreWordsOfTheSpanishDictionaryOrOfTheGame) {
  const std::vector<std::string> texts = GetParam().read();
  ASSERT_FALSE(texts.empty());
  EXPECT_THAT(unknownWords(texts), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Packaged, SpanishTexts,
                         ::testing::Values(Texts{"Questions", questions}, Texts{"Hints", hints},
                                           Texts{"ActivityNames", activityNames},
                                           Texts{"BadgesAndAvatars", badgesAndAvatars},
                                           Texts{"ChoiceScreens", choiceScreens}),
                         [](const auto& p) { return std::string(p.param.name); });

// The checker itself: it must find the slips a tired author makes, or the test above shows nothing.
TEST(SpanishChecker, FindsMisspeltWordsAndKnowsTheGamesOwn) {
  EXPECT_EQ(unknownWords({"¿Cuántas manzanaz hay?", "Cuentalas una por una"}),
            (std::set<std::string>{"Cuentalas", "manzanaz"}));
  EXPECT_THAT(unknownWords({"Robot saltarín", "Mesarion"}), ::testing::IsEmpty());
}

}  // namespace
}  // namespace mesarion::testing
