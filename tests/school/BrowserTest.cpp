// The teacher's pages in Debian's headless chromium, driven by a Python script
// through chromium-driver, against this test's server and database: the script
// clicks through the pages as a teacher would, and the CSV it downloaded is then
// compared here with what the database holds. With MESARION_WRITE_SCREENSHOTS
// set to a folder the script leaves its screenshots there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "school/PagesFixture.h"

namespace mesarion::testing {
namespace {

constexpr auto kBrowserLimit = std::chrono::minutes(3);

using BrowserTest = PagesTest;

TEST_F(BrowserTest, ATeacherGoesThroughThePagesInARealBrowser) {
  const std::string evil = "<script>alert(1)</script>";
  school::admin::importChildren(*db_, "Clase,Nombre\n1A,\"" + evil + "\"\n");
  const std::int64_t escaped = childId(evil);
  json records = json::array();
  for (int i = 0; i < 6; ++i) records.push_back(answerAt(ana_, "¿Cuántas ranas?", 4, false, 1 + i));
  records.push_back(answerAt(ana_, "¿Cuántas ranas?", 3, true, 30));
  // Some weeks of play, so that the plot has days to show.
  for (int day = 2; day < 24; ++day) {
    for (int i = 0; i < (day * 7) % 4; ++i) records.push_back(answerAt(ana_, "¿Cuántos patos?", 2, true, 24 * day));
    for (int i = 0; i < (day * 5) % 3; ++i) records.push_back(answerAt(ana_, "¿Cuántas ranas?", 1, false, 24 * day));
  }
  records.push_back(answerAt(ana_, "¿Cuántos patos?", 2, true, 50));
  records.push_back(answerAt(luis_, "¿Cuántos patos?", 2, true, 3));
  records.push_back(answerAt(luis_, "¿Cuántas ranas?", 1, false, 75));
  records.push_back(answerAt(escaped, "¿Cuántos patos?", 2, true, 100));
  const auto level = [&](std::int64_t child, int activity, int number, int stars) {
    return json{{"mesa", "mesa-b"},        {"secuencia", ++sequence_}, {"alumno", child}, {"tipo", "nivel"},
                {"momento", momentAgo(2)}, {"actividad", activity},    {"nivel", number}, {"estrellas", stars},
                {"record", 10 * stars},    {"abierto", true}};
  };
  json levels = json::array({level(ana_, 1, 1, 3), level(ana_, 1, 2, 1), level(ana_, 2, 1, 2), level(luis_, 1, 1, 2),
                             json{{"mesa", "mesa-b"},
                                  {"secuencia", ++sequence_},
                                  {"alumno", ana_},
                                  {"tipo", "medalla"},
                                  {"momento", momentAgo(2)},
                                  {"nombre", "Primeras ranas"}},
                             json{{"mesa", "mesa-b"},
                                  {"secuencia", ++sequence_},
                                  {"alumno", ana_},
                                  {"tipo", "monedas"},
                                  {"momento", momentAgo(2)},
                                  {"cantidad", 25},
                                  {"motivo", "nivel"}}});
  send(records);
  ASSERT_EQ(post(keyB_, batch(levels))->status, 200);

  TempDir work;
  const auto downloads = work.path() / "descargas";
  std::filesystem::create_directories(downloads);
  const char* shots = std::getenv("MESARION_WRITE_SCREENSHOTS");
  const json facts = {{"url", "http://127.0.0.1:" + std::to_string(server_->port())},
                      {"teacher", "Marta"},
                      {"password", kMartaPassword},
                      {"administrator", "Dirección"},
                      {"administrator_password", kAdminPassword},
                      {"class", "1A"},
                      {"class_id", classA_},
                      {"children", 3},
                      {"needs_help", "Ana"},
                      {"hardest", "¿Cuántas ranas?"},
                      {"escaped", evil},
                      {"escaped_id", escaped},
                      {"other_child", sara_},
                      {"other_child_name", "Sara"},
                      {"downloads", downloads.string()},
                      {"screenshots", shots != nullptr ? std::filesystem::absolute(shots).string() : ""}};
  work.write("facts.json", facts.dump());
  ChildProcess script({MESARION_SYSTEM_PYTHON, MESARION_BROWSER_SCRIPT, (work.path() / "facts.json").string()},
                      work.path() / "out.txt", work.path() / "err.txt");
  const auto status = script.wait(kBrowserLimit);
  ASSERT_TRUE(status) << "the browser did not finish\n" << readText(work.path() / "out.txt");
  EXPECT_EQ(describeStatus(*status), "exit status 0")
      << readText(work.path() / "out.txt") << readText(work.path() / "err.txt");

  // The file the browser saved holds what the database says of each child.
  const auto rows = rowsOf(readText(downloads / "clase.csv"));
  ASSERT_EQ(rows.size(), 4u);
  std::set<std::string> names;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    names.insert(rows[i][0]);
    const std::int64_t child = childId(rows[i][0]);
    const auto week =
        db_->exec("SELECT count(*) FROM respuestas WHERE alumno = $1 AND momento > now() - interval '7 days'",
                  {std::to_string(child)});
    EXPECT_EQ(rows[i][3], week.text(0, 0)) << rows[i][0];
    const auto last = db_->exec(
        "SELECT t.nombre FROM respuestas x JOIN mesas t ON t.id = x.mesa WHERE alumno = $1"
        " ORDER BY momento DESC LIMIT 1",
        {std::to_string(child)});
    EXPECT_EQ(rows[i][6], last.text(0, 0)) << rows[i][0];
  }
  EXPECT_EQ(names, (std::set<std::string>{"Ana", "Luis", evil}));
}

}  // namespace
}  // namespace mesarion::testing
