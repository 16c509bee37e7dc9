// The tables' API over real HTTP against a real PostgreSQL: what a batch keeps,
// what is refused and that a refusal keeps nothing, and what the roster tells a
// table about the other tables.
#include <gtest/gtest.h>

#include "school/SchoolFixture.h"

namespace mesarion::testing {
namespace {

using SyncTest = SchoolTest;

TEST_F(SyncTest, ABatchIsKeptOnceHoweverOftenItIsSent) {
  startServer();
  const std::string body =
      batch(json::array({answer("mesa-a", 1, ana_), answer("mesa-a", 2, ana_, false), answer("mesa-a", 3, luis_)}));
  auto first = post(keyA_, body);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200) << first->body;
  EXPECT_EQ(json::parse(first->body)["guardados"], 3);
  // The same request again, as a table that never saw the answer sends it.
  auto again = post(keyA_, body);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 200);
  EXPECT_EQ(json::parse(again->body)["guardados"], 0);
  EXPECT_EQ(json::parse(again->body)["repetidos"], 3);
  // A batch that overlaps the last keeps only what is new.
  auto overlap = post(keyA_, batch(json::array({answer("mesa-a", 3, luis_), answer("mesa-a", 4, luis_)})));
  ASSERT_TRUE(overlap);
  EXPECT_EQ(json::parse(overlap->body)["guardados"], 1);
  EXPECT_EQ(count("respuestas"), 4);
  EXPECT_EQ(count("registros"), 4);
  // The same sequence number from another table is another record.
  auto other = post(keyB_, batch(json::array({answer("mesa-b", 1, ana_)})));
  ASSERT_TRUE(other);
  EXPECT_EQ(json::parse(other->body)["guardados"], 1);
  EXPECT_EQ(count("respuestas"), 5);
}

TEST_F(SyncTest, ARefusedRequestSaysWhyAndKeepsNothing) {
  startServer();
  json halfBad = json::array({answer("mesa-a", 1, ana_), answer("mesa-a", 2, ana_)});
  halfBad[1].erase("correcta");
  json tooLong = json::array({answer("mesa-a", 1, ana_, true, std::string(school::sync::kMaxTextBytes + 1, 'x'))});
  json notUtf8 = json::array({answer("mesa-a", 1, ana_)});
  json badMoment = json::array({answer("mesa-a", 1, ana_), answer("mesa-a", 2, ana_)});
  badMoment[1]["momento"] = "ayer por la tarde";
  json negativeSequence = json::array({answer("mesa-a", 0, ana_)});
  json unknownChild = json::array({answer("mesa-a", 1, ana_), answer("mesa-a", 2, 999999)});
  json otherTable = json::array({answer("mesa-a", 1, ana_), answer("mesa-b", 2, ana_)});
  json unknownKind = json::array({answer("mesa-a", 1, ana_)});
  unknownKind[0]["tipo"] = "trampa";
  json tooMany = json::array();
  for (std::size_t i = 0; i <= school::sync::kMaxRecordsPerBatch; ++i) tooMany.push_back(json{{"mesa", "mesa-a"}});
  struct Case {
    const char* what;
    std::string key;
    std::string body;
    int status;
  };
  const Case cases[] = {
      {"not JSON", keyA_, "{\"registros\": [", 400},
      {"JSON but no list", keyA_, "{\"registro\": []}", 400},
      {"a list that is no object", keyA_, "[1, 2]", 400},
      {"the last record lacks a field", keyA_, batch(halfBad), 400},
      {"a question too long", keyA_, batch(tooLong), 400},
      {"a moment that is no date", keyA_, batch(badMoment), 400},
      {"sequence numbers start at 1", keyA_, batch(negativeSequence), 400},
      {"a child nobody enrolled", keyA_, batch(unknownChild), 422},
      {"a record of another table", keyA_, batch(otherTable), 403},
      {"a kind of record no table sends", keyA_, batch(unknownKind), 400},
      {"too many records", keyA_, batch(tooMany), 413},
      {"no key", "", batch(json::array({answer("mesa-a", 1, ana_)})), 401},
      {"a key nobody issued", "mesa-" + std::string(64, '0'), batch(json::array({answer("mesa-a", 1, ana_)})), 401},
      {"a body past the limit", keyA_, std::string(school::sync::kMaxBodyBytes + 1, ' '), 413},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = post(c.key, c.body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status) << r->body;
    const json reply = json::parse(r->body, nullptr, false);
    ASSERT_TRUE(reply.is_object()) << r->body;
    EXPECT_FALSE(reply.value("error", "").empty()) << r->body;
    EXPECT_EQ(count("registros"), 0);
    EXPECT_EQ(count("respuestas"), 0);
  }
  // Bytes that are not UTF-8 inside a JSON string are refused by the parser itself.
  const std::string raw = batch(json::array({answer("mesa-a", 1, ana_, true, "PLACEHOLDER")}));
  std::string broken = raw;
  broken.replace(broken.find("PLACEHOLDER"), 11, "\xC3\x28");
  auto r = post(keyA_, broken);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 400);
  EXPECT_EQ(count("registros"), 0);
}

TEST_F(SyncTest, ARevokedKeyNoLongerWritesOrReads) {
  startServer();
  ASSERT_EQ(post(keyA_, batch(json::array({answer("mesa-a", 1, ana_)})))->status, 200);
  school::admin::revokeTable(*db_, "mesa-a");
  EXPECT_EQ(post(keyA_, batch(json::array({answer("mesa-a", 2, ana_)})))->status, 401);
  EXPECT_EQ(get(keyA_, "/api/v1/lista")->status, 401);
  EXPECT_EQ(count("registros"), 1);
  // Enrolled again, the table has a new key and the old one stays dead.
  const std::string fresh = school::admin::enrolTable(*db_, "mesa-a");
  EXPECT_NE(fresh, keyA_);
  EXPECT_EQ(post(keyA_, batch(json::array({answer("mesa-a", 2, ana_)})))->status, 401);
  EXPECT_EQ(post(fresh, batch(json::array({answer("mesa-a", 2, ana_)})))->status, 200);
}

TEST_F(SyncTest, ATableReadsOnlyItsOwnRecords) {
  startServer();
  ASSERT_EQ(post(keyB_, batch(json::array({answer("mesa-b", 7, ana_)})))->status, 200);
  auto own = get(keyB_, "/api/v1/mesas/mesa-b/registros");
  ASSERT_TRUE(own);
  EXPECT_EQ(own->status, 200);
  EXPECT_EQ(json::parse(own->body)["ultima_secuencia"], 7);
  auto others = get(keyA_, "/api/v1/mesas/mesa-b/registros");
  ASSERT_TRUE(others);
  EXPECT_EQ(others->status, 403) << others->body;
  EXPECT_EQ(others->body.find("\"ultima_secuencia\""), std::string::npos);
}

TEST_F(SyncTest, TheRosterCarriesWhatAChildDidAtTheOtherTables) {
  startServer();
  const auto level = [](const std::string& mesa, int seq, std::int64_t child, int stars, int record, bool open,
                        const std::string& when) {
    return json{{"mesa", mesa},   {"secuencia", seq}, {"alumno", child},    {"tipo", "nivel"},  {"momento", when},
                {"actividad", 1}, {"nivel", 2},       {"estrellas", stars}, {"record", record}, {"abierto", open}};
  };
  const auto coins = [](const std::string& mesa, int seq, std::int64_t child, int amount) {
    return json{{"mesa", mesa},
                {"secuencia", seq},
                {"alumno", child},
                {"tipo", "monedas"},
                {"momento", "2027-01-04T09:00:00Z"},
                {"cantidad", amount},
                {"motivo", "tienda"}};
  };
  const auto named = [](const std::string& mesa, int seq, std::int64_t child, const std::string& kind,
                        const std::string& name, const std::string& when) {
    return json{{"mesa", mesa}, {"secuencia", seq}, {"alumno", child},
                {"tipo", kind}, {"momento", when},  {"nombre", name}};
  };
  ASSERT_EQ(post(keyA_, batch(json::array({level("mesa-a", 1, ana_, 3, 50, true, "2027-01-04T09:00:00Z"),
                                           coins("mesa-a", 2, ana_, 10), coins("mesa-a", 3, ana_, -4),
                                           named("mesa-a", 4, ana_, "medalla", "rayo", "2027-01-04T09:00:00Z"),
                                           named("mesa-a", 5, ana_, "avatar_en_uso", "gato", "2027-01-04T09:00:00Z")})))
                ->status,
            200);
  ASSERT_EQ(post(keyB_, batch(json::array({level("mesa-b", 1, ana_, 1, 80, false, "2027-01-04T10:00:00Z"),
                                           coins("mesa-b", 2, ana_, -9),
                                           named("mesa-b", 3, ana_, "medalla", "rayo", "2027-01-04T10:00:00Z"),
                                           named("mesa-b", 4, ana_, "avatar", "buho", "2027-01-04T10:00:00Z"),
                                           named("mesa-b", 5, ana_, "avatar_en_uso", "buho", "2027-01-04T10:00:00Z")})))
                ->status,
            200);
  // A third table sees both: the best stars and the best record, open because open somewhere.
  const std::string keyC = school::admin::enrolTable(*db_, "mesa-c");
  auto r = get(keyC, "/api/v1/lista");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  const json roster = json::parse(r->body);
  ASSERT_EQ(roster["clases"].size(), 1u);
  const json& ana = roster["clases"][0]["alumnos"][0];
  EXPECT_EQ(ana["nombre"], "Ana");
  EXPECT_EQ(ana["otras_mesas"]["niveles"],
            json::parse(R"([{"actividad":1,"nivel":2,"estrellas":3,"record":80,"abierto":true}])"));
  EXPECT_EQ(ana["otras_mesas"]["monedas"], -3);
  EXPECT_EQ(ana["otras_mesas"]["medallas"], json::array({"rayo"}));
  EXPECT_EQ(ana["otras_mesas"]["avatares"], json::array({"buho"}));
  EXPECT_EQ(ana["avatar_en_uso"], "buho");
  // A table is not told its own records back: table A sees only table B's.
  const json seenByA = json::parse(get(keyA_, "/api/v1/lista")->body);
  const json& anaAtA = seenByA["clases"][0]["alumnos"][0];
  EXPECT_EQ(anaAtA["otras_mesas"]["monedas"], -9);
  EXPECT_EQ(anaAtA["otras_mesas"]["niveles"][0]["estrellas"], 1);
  EXPECT_EQ(roster["clases"][0]["alumnos"][1]["otras_mesas"]["niveles"], json::array());
}

TEST_F(SyncTest, NamesAreStoredAsWritten) {
  const std::string names[] = {"Robert'); DROP TABLE alumnos;--", "Zoë \"la rápida\"", "=1+1", "O'Neil\\"};
  std::string list = "Clase,Nombre\n";
  for (const std::string& n : names)
    list += "1A,\"" + [&] {
      std::string quoted;
      for (char c : n) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
      return quoted;
    }() + "\"\n";
  school::admin::importChildren(*db_, list);
  startServer();
  const json roster = json::parse(get(keyA_, "/api/v1/lista")->body);
  std::vector<std::string> seen;
  for (const json& child : roster["clases"][0]["alumnos"]) seen.push_back(child["nombre"]);
  for (const std::string& n : names) EXPECT_NE(std::find(seen.begin(), seen.end(), n), seen.end()) << n;
  EXPECT_EQ(count("alumnos"), 2 + 4);
  const std::int64_t robert = childId(names[0]);
  auto r = post(keyA_, batch(json::array({answer("mesa-a", 1, robert, true, "'); DELETE FROM respuestas;--")})));
  ASSERT_EQ(r->status, 200);
  EXPECT_EQ(db_->exec("SELECT pregunta FROM respuestas").text(0, 0), "'); DELETE FROM respuestas;--");
}

}  // namespace
}  // namespace mesarion::testing
