// The teacher's pages over real HTTP against a real PostgreSQL: who gets in and
// how the session is kept, what each teacher may open, forms without their
// token, names written as text, and the numbers of the pages and their CSV.
#include <gtest/gtest.h>

#include "school/PagesFixture.h"
#include "school/pages/Reports.h"
#include "school/pages/Session.h"

namespace mesarion::testing {
namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(PagesTest, TheRightPasswordGivesASessionKeptOnlyAsItsHash) {
  startServer();
  Visitor v = visitor();
  auto r = v.logIn("Marta", kMartaPassword);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 303);
  EXPECT_EQ(r->get_header_value("Location"), "/");
  const std::string id = v.cookies()[school::pages::kSessionCookie];
  ASSERT_EQ(id.size(), 64u);
  const std::string set = v.setCookies().back();
  EXPECT_TRUE(has(set, "HttpOnly")) << set;
  EXPECT_TRUE(has(set, "SameSite=Strict")) << set;
  EXPECT_FALSE(has(set, "Secure")) << "plain HTTP: a Secure cookie would never come back";
  EXPECT_EQ(count("sesiones"), 1);
  EXPECT_EQ(db_->exec("SELECT count(*) FROM sesiones WHERE id_hash = $1 OR csrf = $1", {id}).integer(0, 0), 0);

  auto home = v.get("/");
  ASSERT_TRUE(home);
  EXPECT_EQ(home->status, 200);
  EXPECT_TRUE(has(home->body, "1A"));
  EXPECT_FALSE(has(home->body, "2B")) << "Marta's classes only";
  EXPECT_EQ(home->get_header_value("Cache-Control"), "no-store");
}

TEST_F(PagesTest, AWrongPasswordOrAnUnknownNameIsRefusedAlike) {
  startServer();
  struct Case {
    const char* name;
    std::string password;
  };
  const Case cases[] = {{"Marta", "clave-de-pablo"},
                        {"Marta", ""},
                        {"Nadie", kMartaPassword},
                        {"marta", kMartaPassword},
                        {"Marta", std::string(5000, 'x')}};
  for (const Case& c : cases) {
    Visitor v = visitor();
    auto r = v.logIn(c.name, c.password);
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(r->status, 401) << c.name;
    EXPECT_TRUE(has(r->body, "Nombre o contraseña incorrectos")) << c.name;
    EXPECT_EQ(v.cookies().count(school::pages::kSessionCookie), 0u) << c.name;
  }
  EXPECT_EQ(count("sesiones"), 0);
  EXPECT_EQ(count("entradas_fallidas"), 5);
}

TEST_F(PagesTest, ALoginFormWithoutItsOwnTokenIsRefused) {
  startServer();
  struct Case {
    const char* what;
    bool readForm;
    std::string token;
  };
  const Case cases[] = {{"no form read, no token", false, ""},
                        {"form read, token left out", true, ""},
                        {"form read, another token", true, std::string(64, 'a')}};
  for (const Case& c : cases) {
    Visitor v = visitor();
    if (c.readForm) {
      ASSERT_TRUE(v.get("/entrar"));
    }
    auto r = v.post("/entrar", {{"csrf", c.token}, {"nombre", "Marta"}, {"clave", kMartaPassword}});
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, 403) << c.what;
    EXPECT_EQ(v.cookies().count(school::pages::kSessionCookie), 0u) << c.what;
  }
  EXPECT_EQ(count("sesiones"), 0);
}

TEST_F(PagesTest, FailedLoginsStopBeingCheckedPerNameAndPerAddress) {
  startServer();
  for (int i = 0; i < school::pages::kMaxFailuresPerName; ++i) {
    ASSERT_EQ(visitor().logIn("Marta", "no-es-esta")->status, 401);
  }
  // Past the limit even the right password waits.
  auto locked = visitor().logIn("Marta", kMartaPassword);
  EXPECT_EQ(locked->status, 429);
  EXPECT_TRUE(has(locked->body, "Demasiados intentos"));
  // Another name from this address still gets in.
  EXPECT_EQ(visitor().logIn("Pablo", kPabloPassword)->status, 303);
  // A guesser trying many names from one address is stopped too.
  for (int i = 0; i < school::pages::kMaxFailuresPerAddress; ++i) {
    (void)visitor().logIn("nombre-" + std::to_string(i), "no-es-esta");
  }
  EXPECT_EQ(visitor().logIn("Dirección", kAdminPassword)->status, 429);
  EXPECT_EQ(count("sesiones"), 1);
}

TEST_F(PagesTest, FailuresOlderThanTheWindowNeitherCountNorStay) {
  startServer();
  for (int i = 0; i < school::pages::kMaxFailuresPerName; ++i) {
    ASSERT_EQ(visitor().logIn("Marta", "no-es-esta")->status, 401);
  }
  db_->exec("UPDATE entradas_fallidas SET momento = momento - make_interval(mins => $1::int)",
            {std::to_string(school::pages::kFailureWindowMinutes)});
  EXPECT_EQ(visitor().logIn("Pablo", "tampoco-es-esta")->status, 401);
  EXPECT_EQ(count("entradas_fallidas"), 1) << "the old ones went with the new failure";
  EXPECT_EQ(visitor().logIn("Marta", kMartaPassword)->status, 303);
}

TEST_F(PagesTest, EachTeacherOpensOnlyTheirClassesAndTheAdministratorAll) {
  send(json::array({answerAt(ana_, "¿Cuántos patos?", 3, true, 1)}));
  const std::string a = std::to_string(classA_);
  const std::string b = std::to_string(classB_);
  struct Case {
    const char* who;  // empty: nobody logged in
    std::string path;
    int status;
  };
  const std::vector<Case> cases = {
      {"Marta", "/clases/" + a, 200},
      {"Marta", "/clases/" + a + "/preguntas", 200},
      {"Marta", "/alumnos/" + std::to_string(ana_), 200},
      {"Marta", "/clases/" + b, 403},
      {"Marta", "/clases/" + b + "/preguntas?formato=csv", 403},
      {"Marta", "/alumnos/" + std::to_string(sara_), 403},
      {"Marta", "/alumnos/" + std::to_string(sara_) + "?formato=csv&tabla=fallos", 403},
      {"Marta", "/alumnos/999999", 403},
      {"Marta", "/alumnos/99999999999999999", 403},
      {"Pablo", "/alumnos/" + std::to_string(ana_), 403},
      {"Dirección", "/clases/" + b, 200},
      {"Dirección", "/alumnos/" + std::to_string(sara_), 200},
      {"", "/", 303},
      {"", "/clases/" + a, 303},
      {"", "/alumnos/" + std::to_string(ana_) + "?formato=csv", 303},
  };
  const std::map<std::string, std::string> passwords = {
      {"Marta", kMartaPassword}, {"Pablo", kPabloPassword}, {"Dirección", kAdminPassword}};
  std::map<std::string, Visitor> visitors;
  for (const auto& [who, password] : passwords) {
    visitors.emplace(who, visitor());
    ASSERT_EQ(visitors.at(who).logIn(who, password)->status, 303) << who;
  }
  visitors.emplace("", visitor());
  for (const Case& c : cases) {
    auto r = visitors.at(c.who).get(c.path);
    ASSERT_TRUE(r) << c.who << " " << c.path;
    EXPECT_EQ(r->status, c.status) << c.who << " " << c.path;
    if (c.status == 403) {
      EXPECT_FALSE(has(r->body, "Sara")) << c.path;
    }
    if (c.status == 303) {
      EXPECT_EQ(r->get_header_value("Location"), "/entrar");
    }
  }
}

TEST_F(PagesTest, SalirNeedsTheSessionsTokenAndEndsTheSession) {
  startServer();
  Visitor v = visitor();
  ASSERT_EQ(v.logIn("Marta", kMartaPassword)->status, 303);
  auto home = v.get("/");
  const std::string token = Visitor::tokenIn(home->body);
  ASSERT_EQ(token.size(), 64u);
  for (const std::string& wrong : {std::string(), std::string(64, '0'), token.substr(1)}) {
    auto refused = v.post("/salir", {{"csrf", wrong}});
    EXPECT_EQ(refused->status, 403) << wrong;
    EXPECT_EQ(count("sesiones"), 1);
  }
  const std::string id = v.cookies()[school::pages::kSessionCookie];
  auto out = v.post("/salir", {{"csrf", token}});
  EXPECT_EQ(out->status, 303);
  EXPECT_EQ(count("sesiones"), 0);
  // The old cookie, sent again by hand, opens nothing.
  v.cookies()[school::pages::kSessionCookie] = id;
  EXPECT_EQ(v.get("/")->status, 303);
}

TEST_F(PagesTest, AnEndedSessionOpensNothing) {
  startServer();
  Visitor v = visitor();
  ASSERT_EQ(v.logIn("Marta", kMartaPassword)->status, 303);
  db_->exec("UPDATE sesiones SET caduca = now() - interval '1 second'");
  EXPECT_EQ(v.get("/")->status, 303);
}

TEST_F(PagesTest, NamesAreWrittenAsTextOnEveryPage) {
  const std::string evil = "<script>alert(1)</script>";
  school::admin::importChildren(*db_, "Clase,Nombre\n1A,\"" + evil + "\"\n1A,\"Robert'); DROP TABLE alumnos;--\"\n");
  const std::int64_t child = childId(evil);
  send(json::array({answerAt(child, "<b>¿Qué es \"esto\"?</b>", 2, false, 1)}));
  school::admin::setTeacher(*db_, "<img src=x onerror=alert(2)>", "clave-rara-1", {"1A"});
  Visitor v = visitor();
  ASSERT_EQ(v.logIn("<img src=x onerror=alert(2)>", "clave-rara-1")->status, 303);
  for (const std::string& path : {"/clases/" + std::to_string(classA_), "/alumnos/" + std::to_string(child),
                                  "/clases/" + std::to_string(classA_) + "/preguntas"}) {
    auto r = v.get(path);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << path;
    EXPECT_FALSE(has(r->body, "<script")) << path;
    EXPECT_FALSE(has(r->body, "<img")) << path;
    EXPECT_FALSE(has(r->body, "<b>")) << path;
    EXPECT_TRUE(has(r->body, "&lt;img src=x onerror=alert(2)&gt;")) << path;
    EXPECT_TRUE(has(r->body, "&lt;script&gt;alert(1)&lt;/script&gt;") ||
                has(r->body, "&lt;b&gt;¿Qué es &quot;esto&quot;?&lt;/b&gt;"))
        << path;
  }
  EXPECT_EQ(count("alumnos"), 5);
}

TEST_F(PagesTest, TheClassShowsWhoNeedsHelpAndItsCsvMatchesTheRecords) {
  json records = json::array();
  // Ana misses one level five times this week: she needs help.
  for (int i = 0; i < school::pages::kHelpWrongAnswers; ++i) {
    records.push_back(answerAt(ana_, "¿Cuántos patos?", 4, false, 2 + i));
  }
  records.push_back(answerAt(ana_, "¿Cuántos patos?", 3, true, 1));
  // Luis: right at his first try at two questions, wrong at one; his misses are spread.
  records.push_back(answerAt(luis_, "¿Cuántos patos?", 3, true, 30));
  records.push_back(answerAt(luis_, "¿Qué color?", 5, false, 29));
  records.push_back(answerAt(luis_, "¿Qué color?", 6, true, 28));
  records.push_back(answerAt(luis_, "¿Y ahora?", 1, true, 27));
  // Old misses count for nothing this week.
  for (int i = 0; i < school::pages::kHelpWrongAnswers; ++i) {
    records.push_back(answerAt(luis_, "¿Qué color?", 5, false, 24 * 20 + i, 2));
  }
  send(records);
  Visitor v = visitor();
  ASSERT_EQ(v.logIn("Marta", kMartaPassword)->status, 303);
  const std::string page = "/clases/" + std::to_string(classA_);
  auto html = v.get(page);
  ASSERT_EQ(html->status, 200);
  EXPECT_TRUE(has(html->body, "5 veces o más un mismo nivel en los últimos 7 días")) << "the rule is on the page";

  auto csv = v.get(page + "?formato=csv");
  ASSERT_EQ(csv->status, 200);
  EXPECT_EQ(csv->get_header_value("Content-Type"), "text/csv; charset=utf-8");
  EXPECT_EQ(csv->body.rfind("\xEF\xBB\xBF", 0), 0u);
  const auto rows = rowsOf(csv->body);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][0], "Nombre");
  struct Expected {
    std::string name;
    std::string help;
    std::string week;
    std::string firstTry;
  };
  const Expected expected[] = {{"Ana", "⚑ Necesita ayuda", "6", "0 %"}, {"Luis", "", "4", "67 %"}};
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(rows[i + 1][0], expected[i].name);
    EXPECT_EQ(rows[i + 1][1], expected[i].help) << expected[i].name;
    EXPECT_EQ(rows[i + 1][3], expected[i].week) << expected[i].name;
    EXPECT_EQ(rows[i + 1][4], expected[i].firstTry) << expected[i].name;
    EXPECT_EQ(rows[i + 1][6], "mesa-a");
  }
  // Filtered and sorted as asked.
  const auto onlyHelp = rowsOf(v.get(page + "?formato=csv&ayuda=1")->body);
  ASSERT_EQ(onlyHelp.size(), 2u);
  EXPECT_EQ(onlyHelp[1][0], "Ana");
  const auto byName = rowsOf(v.get(page + "?formato=csv&buscar=UI")->body);
  ASSERT_EQ(byName.size(), 2u);
  EXPECT_EQ(byName[1][0], "Luis");
  const auto byAnswers = rowsOf(v.get(page + "?formato=csv&orden=respuestas&buscar=%25")->body);
  EXPECT_EQ(byAnswers.size(), 1u) << "a % is a letter of the name, not a pattern";
  const auto latestFirst = rowsOf(v.get(page + "?formato=csv&orden=ultima")->body);
  ASSERT_EQ(latestFirst.size(), 3u);
  EXPECT_EQ(latestFirst[1][0], "Ana");
}

TEST_F(PagesTest, TheHardestQuestionComesFirstWithItsMostPlacedWrongFigure) {
  send(json::array({answerAt(ana_, "fácil", 1, true, 3), answerAt(luis_, "fácil", 1, true, 3),
                    answerAt(ana_, "difícil", 7, false, 3), answerAt(ana_, "difícil", 7, false, 2),
                    answerAt(ana_, "difícil", 2, true, 1), answerAt(luis_, "difícil", 8, false, 2),
                    answerAt(luis_, "media", 4, true, 2), answerAt(ana_, "media", 5, false, 2)}));
  Visitor v = visitor();
  ASSERT_EQ(v.logIn("Marta", kMartaPassword)->status, 303);
  const auto rows = rowsOf(v.get("/clases/" + std::to_string(classA_) + "/preguntas?formato=csv")->body);
  const std::vector<std::vector<std::string>> expected = {
      {"Pregunta", "Niños que la intentaron", "Bien a la primera", "Respuestas", "Figura mal puesta más veces",
       "Veces"},
      {"difícil", "2", "0 %", "4", "7", "2"},
      {"media", "2", "50 %", "2", "5", "1"},
      {"fácil", "2", "100 %", "2", "", ""},
  };
  EXPECT_EQ(rows, expected);
}

TEST_F(PagesTest, AChildsPageDrawsTheirAnswersPerDayAndTheirMap) {
  json records = json::array();
  for (int day = 0; day < 3; ++day) {
    for (int i = 0; i <= day; ++i) records.push_back(answerAt(ana_, "¿Cuántos patos?", 3, true, 24 * day + 1));
    records.push_back(answerAt(ana_, "¿Qué color?", 9, false, 24 * day + 1));
  }
  records.push_back(json{{"mesa", "mesa-a"},
                         {"secuencia", ++sequence_},
                         {"alumno", ana_},
                         {"tipo", "nivel"},
                         {"momento", momentAgo(1)},
                         {"actividad", 1},
                         {"nivel", 1},
                         {"estrellas", 2},
                         {"record", 40},
                         {"abierto", true}});
  records.push_back(json{{"mesa", "mesa-a"},
                         {"secuencia", ++sequence_},
                         {"alumno", ana_},
                         {"tipo", "medalla"},
                         {"momento", momentAgo(1)},
                         {"nombre", "Contar"}});
  records.push_back(json{{"mesa", "mesa-a"},
                         {"secuencia", ++sequence_},
                         {"alumno", ana_},
                         {"tipo", "monedas"},
                         {"momento", momentAgo(1)},
                         {"cantidad", 30},
                         {"motivo", "nivel"}});
  records.push_back(json{{"mesa", "mesa-a"},
                         {"secuencia", ++sequence_},
                         {"alumno", ana_},
                         {"tipo", "monedas"},
                         {"momento", momentAgo(1)},
                         {"cantidad", -12},
                         {"motivo", "sombrero"}});
  send(records);
  Visitor v = visitor();
  ASSERT_EQ(v.logIn("Marta", kMartaPassword)->status, 303);
  const std::string page = "/alumnos/" + std::to_string(ana_);
  auto html = v.get(page);
  ASSERT_EQ(html->status, 200);
  const std::string& body = html->body;
  EXPECT_TRUE(has(body, "<svg")) << body;
  const auto occurrences = [&](const std::string& part) {
    std::size_t n = 0;
    for (auto at = body.find(part); at != std::string::npos; at = body.find(part, at + 1)) ++n;
    return n;
  };
  // Answers a day or more apart fall on different days: as many bars of each kind.
  EXPECT_EQ(occurrences("class=\"bien\""), 3u);
  EXPECT_EQ(occurrences("class=\"mal\""), 3u);
  EXPECT_TRUE(has(body, "✓ Bien") && has(body, "✗ Mal")) << "the legend says it in words";
  EXPECT_TRUE(has(body, "Contar"));
  EXPECT_TRUE(has(body, "<dd>30</dd>") && has(body, "<dd>12</dd>"));

  const auto days = rowsOf(v.get(page + "?formato=csv&tabla=dias")->body);
  ASSERT_EQ(days.size(), 1u + school::pages::kPlotDays);
  long long right = 0;
  long long wrong = 0;
  for (std::size_t i = 1; i < days.size(); ++i) {
    right += std::stoll(days[i][1]);
    wrong += std::stoll(days[i][2]);
  }
  EXPECT_EQ(right, 6);
  EXPECT_EQ(wrong, 3);
  const auto missed = rowsOf(v.get(page + "?formato=csv&tabla=fallos")->body);
  const std::vector<std::vector<std::string>> expectedMissed = {{"Pregunta", "Fallos", "Respuestas", "Figura que puso"},
                                                                {"¿Qué color?", "3", "3", "9"}};
  EXPECT_EQ(missed, expectedMissed);
  const auto map = rowsOf(v.get(page + "?formato=csv&tabla=mapa")->body);
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map[1][2], "★★ 2");
  EXPECT_EQ(map[1][3], "40");
}

}  // namespace
}  // namespace mesarion::testing

namespace mesarion::testing {
namespace {

class ContentTest : public PagesTest {
 protected:
  httplib::Result upload(Visitor& v, const std::string& file, const std::string& token) {
    httplib::Client c("127.0.0.1", server_->port());
    c.set_read_timeout(30, 0);
    httplib::Headers headers;
    std::string jar;
    for (const auto& [name, value] : v.cookies()) jar += (jar.empty() ? "" : "; ") + name + "=" + value;
    headers.emplace("Cookie", jar);
    httplib::MultipartFormDataItems items = {{"archivo", file, "preguntas.csv", "text/csv"}};
    if (!token.empty()) items.push_back({"csrf", token, "", ""});
    return c.Post(("/clases/" + std::to_string(classA_) + "/contenido").c_str(), headers, items);
  }

  std::string tokenOf(Visitor& v) { return Visitor::tokenIn(v.get("/")->body); }
};

TEST_F(ContentTest, AClassesQuestionsAreKeptExportedAndHandedToTheTables) {
  startServer();
  Visitor v = visitor();
  ASSERT_EQ(v.logIn("Marta", kMartaPassword)->status, 303);
  const std::string file =
      "\xEF\xBB\xBF"
      "actividad,nivel,pregunta,respuesta\r\n1,1,¿Cuántos patos?,3\r\n1,2,\"Dice \"\"miau\"\", ¿quién es?\",5\r\n"
      "2,1,'=1+1,2\r\n";
  auto r = upload(v, file, tokenOf(v));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200) << r->body;
  EXPECT_TRUE(has(r->body, "Guardadas 3 preguntas"));
  EXPECT_EQ(db_->exec("SELECT cuantas FROM contenidos").integer(0, 0), 3);

  auto exported = v.get("/clases/" + std::to_string(classA_) + "/contenido?formato=csv");
  ASSERT_EQ(exported->status, 200);
  EXPECT_EQ(exported->body, file) << "the game's own dialect, read back as it was written";

  auto forTables = get(keyB_, "/api/v1/contenido");
  ASSERT_EQ(forTables->status, 200);
  const json body = json::parse(forTables->body);
  ASSERT_EQ(body["clases"].size(), 1u);
  EXPECT_EQ(body["clases"][0]["nombre"], "1A");
  EXPECT_EQ(body["clases"][0]["preguntas"], file);
  EXPECT_EQ(get("", "/api/v1/contenido")->status, 401);
  EXPECT_EQ(get(keyA_ + "0", "/api/v1/contenido")->status, 401);
}

TEST_F(ContentTest, AFaultyFileSaysEveryFaultWithItsLineAndChangesNothing) {
  startServer();
  Visitor v = visitor();
  ASSERT_EQ(v.logIn("Marta", kMartaPassword)->status, 303);
  const std::string good = "actividad,nivel,pregunta,respuesta\n1,1,¿Cuántos patos?,3\n";
  ASSERT_EQ(upload(v, good, tokenOf(v))->status, 200);
  struct Case {
    const char* what;
    std::string file;
    const char* says;
  };
  const Case cases[] = {
      {"wrong header", "a,b,c,d\n1,1,x,3\n", "la primera línea"},
      {"figure out of range", "actividad,nivel,pregunta,respuesta\n1,1,x,12\n", "línea 2: la respuesta"},
      {"three columns", "actividad,nivel,pregunta,respuesta\n1,1,x\n", "línea 2: tiene 3 columnas"},
      {"level twice", "actividad,nivel,pregunta,respuesta\n1,1,x,3\n1,1,y,3\n", "ya está en la línea 2"},
      {"a gap", "actividad,nivel,pregunta,respuesta\n1,1,x,3\n1,3,y,3\n", "le falta el nivel 2"},
      {"no question", "actividad,nivel,pregunta,respuesta\n1,1,,3\n", "línea 2: falta la pregunta"},
      {"not UTF-8", "actividad,nivel,pregunta,respuesta\n1,1,\xE1rbol,3\n", "UTF-8"},
      {"unclosed quote", "actividad,nivel,pregunta,respuesta\n1,1,\"x,3\n", "línea 2"},
      {"only the header", "actividad,nivel,pregunta,respuesta\n", "ninguna pregunta"},
  };
  for (const Case& c : cases) {
    auto r = upload(v, c.file, tokenOf(v));
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, 400) << c.what;
    EXPECT_TRUE(has(r->body, c.says)) << c.what << "\n" << r->body;
    EXPECT_EQ(db_->exec("SELECT cuantas FROM contenidos").integer(0, 0), 1) << c.what;
  }
}

TEST_F(ContentTest, AnUploadNeedsItsTokenAndTheTeachersOwnClass) {
  startServer();
  const std::string good = "actividad,nivel,pregunta,respuesta\n1,1,¿Cuántos patos?,3\n";
  Visitor marta = visitor();
  ASSERT_EQ(marta.logIn("Marta", kMartaPassword)->status, 303);
  EXPECT_EQ(upload(marta, good, "")->status, 403);
  EXPECT_EQ(upload(marta, good, std::string(64, 'f'))->status, 403);
  Visitor pablo = visitor();
  ASSERT_EQ(pablo.logIn("Pablo", kPabloPassword)->status, 303);
  EXPECT_EQ(upload(pablo, good, tokenOf(pablo))->status, 403) << "1A is not Pablo's class";
  EXPECT_EQ(count("contenidos"), 0);
}

}  // namespace
}  // namespace mesarion::testing

namespace mesarion::testing {
namespace {

class AdministrationTest : public PagesTest {
 protected:
  // The administrator's visitor, logged in, with the token of the page's forms.
  Visitor administrator() {
    Visitor v = visitor();
    EXPECT_EQ(v.logIn("Dirección", kAdminPassword)->status, 303);
    token_ = Visitor::tokenIn(v.get("/administrar")->body);
    return v;
  }

  static std::string keyIn(const std::string& body) {
    const std::string marker = "<code class=\"clave\">";
    const auto at = body.find(marker);
    if (at == std::string::npos) return {};
    return body.substr(at + marker.size(), body.find('<', at + marker.size()) - at - marker.size());
  }

  std::string token_;
};

TEST_F(AdministrationTest, ATableEnrolledHereGetsAKeyShownOnceThatRevokingEnds) {
  startServer();
  Visitor v = administrator();
  auto enrolled = v.post("/administrar/mesas", {{"csrf", token_}, {"nombre", "mesa-c"}});
  ASSERT_EQ(enrolled->status, 200) << enrolled->body;
  const std::string key = keyIn(enrolled->body);
  ASSERT_FALSE(key.empty()) << enrolled->body;
  EXPECT_EQ(get(key, "/api/v1/lista")->status, 200);
  EXPECT_FALSE(has(v.get("/administrar")->body, key)) << "the key is shown once";
  auto again = v.post("/administrar/mesas", {{"csrf", token_}, {"nombre", "mesa-c"}});
  EXPECT_EQ(again->status, 400);
  EXPECT_TRUE(has(again->body, "ya tiene una clave"));

  auto revoked = v.post("/administrar/mesas/revocar", {{"csrf", token_}, {"nombre", "mesa-c"}});
  ASSERT_EQ(revoked->status, 200);
  EXPECT_EQ(get(key, "/api/v1/lista")->status, 401);
  EXPECT_TRUE(has(v.get("/administrar")->body, "✗ Revocada"));
}

TEST_F(AdministrationTest, ATeacherMadeHereEntersAndSeesTheClassesGiven) {
  startServer();
  Visitor v = administrator();
  auto made = v.post("/administrar/docentes",
                     {{"csrf", token_}, {"nombre", "Lucía"}, {"clave", "clave-de-lucia"}, {"clases", " 1A , 3C,"}});
  ASSERT_EQ(made->status, 200) << made->body;
  auto short_ = v.post("/administrar/docentes", {{"csrf", token_}, {"nombre", "Rita"}, {"clave", "corta"}});
  EXPECT_EQ(short_->status, 400);
  EXPECT_TRUE(has(short_->body, "al menos 8 caracteres"));
  EXPECT_EQ(db_->exec("SELECT count(*) FROM docentes WHERE nombre = 'Rita'").integer(0, 0), 0);

  Visitor lucia = visitor();
  ASSERT_EQ(lucia.logIn("Lucía", "clave-de-lucia")->status, 303);
  const std::string home = lucia.get("/")->body;
  EXPECT_TRUE(has(home, ">1A</a>") && has(home, ">3C</a>")) << home;
  EXPECT_FALSE(has(home, ">2B</a>"));
}

TEST_F(AdministrationTest, ClassListsComeInThroughTheAdministratorsPage) {
  startServer();
  Visitor v = administrator();
  httplib::Client c("127.0.0.1", server_->port());
  httplib::Headers headers = {
      {"Cookie", std::string(school::pages::kSessionCookie) + "=" + v.cookies()[school::pages::kSessionCookie]}};
  const httplib::MultipartFormDataItems items = {
      {"archivo", "Clase,Nombre\n1A,Ana\n3C,Pepe\n", "lista.csv", "text/csv"}, {"csrf", token_, "", ""}};
  auto r = c.Post("/administrar/alumnos", headers, items);
  ASSERT_EQ(r->status, 200) << r->body;
  EXPECT_TRUE(has(r->body, "1 niños nuevos; 1 ya estaban"));
  EXPECT_EQ(count("alumnos"), 4);
}

TEST_F(AdministrationTest, OnlyTheAdministratorAndOnlyWithTheToken) {
  startServer();
  Visitor marta = visitor();
  ASSERT_EQ(marta.logIn("Marta", kMartaPassword)->status, 303);
  const std::string martaToken = Visitor::tokenIn(marta.get("/")->body);
  EXPECT_EQ(marta.get("/administrar")->status, 403);
  EXPECT_EQ(marta.post("/administrar/mesas", {{"csrf", martaToken}, {"nombre", "mesa-m"}})->status, 403);
  Visitor v = administrator();
  EXPECT_EQ(v.post("/administrar/mesas", {{"nombre", "mesa-n"}})->status, 403);
  EXPECT_EQ(v.post("/administrar/mesas", {{"csrf", martaToken}, {"nombre", "mesa-n"}})->status, 403)
      << "another session's token";
  EXPECT_EQ(count("mesas"), 2);
}

}  // namespace
}  // namespace mesarion::testing
