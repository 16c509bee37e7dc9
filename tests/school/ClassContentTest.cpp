// A class's own questions, sent by its teacher to the school server, reach the files
// of that class's children at the tables' next sync, keep every level's progress, and
// stay on a table whose network is gone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "data/GameDatabase.h"
#include "data/Profiles.h"
#include "data/Statements.h"
#include "school/SchoolFixture.h"
#include "school/pages/Content.h"
#include "school/table/ClassContent.h"
#include "school/table/SchoolSync.h"
#include "support/DataFiles.h"

namespace mesarion::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFirstQuestions =
    "actividad,nivel,pregunta,respuesta\n1,1,¿Cuántos patos?,3\n1,2,¿Cuántas flores?,5\n2,1,¿Cuántos gatos?,2\n";
constexpr const char* kSecondQuestions =
    "actividad,nivel,pregunta,respuesta\n1,1,¿Cuántas pelotas?,4\n1,2,¿Cuántos peces?,6\n";

// The file's identity on disk: a file written again (beside, then renamed) is another.
ino_t inodeOf(const fs::path& file) {
  struct stat s {};
  return ::stat(file.c_str(), &s) == 0 ? s.st_ino : 0;
}

std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string nowhere() { return "http://127.0.0.1:" + std::to_string(freeUdpPort()); }

class ClassContentTest : public SchoolTest {
 protected:
  void SetUp() override {
    SchoolTest::SetUp();
    // Another class with no questions of its own.
    school::admin::importChildren(*db_, "Clase,Nombre\n1B,Pedro\n");
    school::admin::setTeacher(*db_, "Marta", "una contraseña larga", {"1A"});
    startServer();
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(server_->port()); }

  fs::path fileOf(const std::string& child) const { return data::profileFolder(data_.path(), child) / "Mesarion.db"; }

  bool sync(const std::string& to) {
    school::SchoolSync link({to, keyA_}, data_.path());
    const bool ok = link.runOnce();
    problem_ = link.status().problem;
    return ok;
  }

  // What the teacher does on the page "Contenido": the file checked, then kept for the class.
  void teacherSends(const std::string& csv) {
    const school::pages::CheckedQuestions checked = school::pages::checkQuestions(csv);
    ASSERT_TRUE(checked.problems.empty());
    const std::int64_t teacher = db_->exec("SELECT id FROM docentes WHERE nombre = 'Marta'").integer(0, 0);
    const std::int64_t clase = db_->exec("SELECT id FROM clases WHERE nombre = '1A'").integer(0, 0);
    school::pages::storeContent(*db_, clase, teacher, checked);
  }

  // The children of both classes have played here once: their files are theirs.
  void childrenPlayedHere() {
    ASSERT_TRUE(sync(url())) << problem_;
    for (const char* child : {"Ana", "Pedro"}) makeDatabase(fileOf(child), Content::Shipped);
    ASSERT_TRUE(sync(url())) << problem_;
    data::GameDatabase db;
    db.openFile(fileOf("Ana"));
    db.update(data::sql::saveBestLevelResult(3, 40, 1));
    db.update(data::sql::unlockLevel(2));
  }

  static std::string questionsIn(const fs::path& file) {
    return queryText(file,
                     "SELECT group_concat(Pregunta, '|') FROM (SELECT Pregunta FROM TablaActividades"
                     " ORDER BY Actividad, NivelActividad)");
  }

  TempDir data_;
  std::string problem_;
};

TEST_F(ClassContentTest, TheClassesQuestionsReachItsChildrenWithTheirProgressKept) {
  childrenPlayedHere();
  const std::string shipped = questionsIn(fileOf("Pedro"));
  const long long outbox = queryInt(fileOf("Ana"), "SELECT count(*) FROM Bandeja");

  teacherSends(kFirstQuestions);
  ASSERT_TRUE(sync(url())) << problem_;
  const fs::path ana = fileOf("Ana");
  EXPECT_EQ(questionsIn(ana), "¿Cuántos patos?|¿Cuántas flores?|¿Cuántos gatos?");
  EXPECT_EQ(queryInt(ana, "SELECT Propia FROM Contenido"), 1);
  // Activity 1's first level keeps its stars and record, its second stays open.
  EXPECT_EQ(queryText(ana,
                      "SELECT group_concat(Estrellas || ':' || Record || ':' || (Estado <> 0)) FROM"
                      " (SELECT * FROM Niveles WHERE Actividad = 1 ORDER BY Nivel)"),
            "3:40:1,0:0:1");
  // New questions are no progress of the child's: nothing of them goes to the server.
  EXPECT_EQ(queryInt(ana, "SELECT count(*) FROM Bandeja"), outbox);
  // A class with no questions of its own plays the packaged ones.
  EXPECT_EQ(questionsIn(fileOf("Pedro")), shipped);
  EXPECT_EQ(queryInt(fileOf("Pedro"), "SELECT Propia FROM Contenido"), 0);

  // The teacher changes them: the next pass brings the change, progress still kept.
  teacherSends(kSecondQuestions);
  ASSERT_TRUE(sync(url())) << problem_;
  EXPECT_EQ(questionsIn(ana), "¿Cuántas pelotas?|¿Cuántos peces?");
  EXPECT_EQ(queryInt(ana, "SELECT Estrellas FROM Niveles WHERE Actividad = 1 ORDER BY Nivel LIMIT 1"), 3);
  EXPECT_EQ(queryInt(ana, "SELECT count(*) FROM Niveles WHERE Actividad = 2"), 0);
}

TEST_F(ClassContentTest, APassWithNothingChangedRewritesNothing) {
  childrenPlayedHere();
  teacherSends(kFirstQuestions);
  ASSERT_TRUE(sync(url())) << problem_;
  const fs::path kept = data_ / school::kContentFile;
  const ino_t keptInode = inodeOf(kept);
  ASSERT_NE(keptInode, 0u);
  // A mark a rewrite of the bank would wipe out.
  {
    engine::sqlite::Connection db(fileOf("Ana"), engine::sqlite::OpenMode::ReadWrite);
    db.exec("UPDATE TablaActividades SET Pista = 'sin tocar'");
  }
  ASSERT_TRUE(sync(url())) << problem_;
  ASSERT_TRUE(sync(url())) << problem_;
  EXPECT_EQ(inodeOf(kept), keptInode);
  EXPECT_EQ(queryInt(fileOf("Ana"), "SELECT count(*) FROM TablaActividades WHERE Pista <> 'sin tocar'"), 0);
}

TEST_F(ClassContentTest, ATableOfflineKeepsItsQuestionsAndGivesThemToAFileMadeMeanwhile) {
  childrenPlayedHere();
  teacherSends(kFirstQuestions);
  ASSERT_TRUE(sync(url())) << problem_;
  server_.reset();

  EXPECT_FALSE(sync(nowhere()));
  EXPECT_EQ(questionsIn(fileOf("Ana")), "¿Cuántos patos?|¿Cuántas flores?|¿Cuántos gatos?");
  // Luis plays here for the first time while the network is down.
  makeDatabase(fileOf("Luis"), Content::Shipped);
  EXPECT_FALSE(sync(nowhere()));
  EXPECT_EQ(questionsIn(fileOf("Luis")), "¿Cuántos patos?|¿Cuántas flores?|¿Cuántos gatos?");
  // Nothing of it waits to be sent: the file is no child's of the school yet.
  EXPECT_EQ(queryInt(fileOf("Luis"), "SELECT count(*) FROM Bandeja"), 0);
}

// A class takes its questions whole: one child's file that cannot take them now (held
// by another program) leaves every file of the class as it was, until the next pass.
TEST_F(ClassContentTest, AClassTakesItsQuestionsInEveryFileOrInNone) {
  childrenPlayedHere();
  makeDatabase(fileOf("Luis"), Content::Shipped);
  ASSERT_TRUE(sync(url())) << problem_;
  const std::string shipped = questionsIn(fileOf("Ana"));
  teacherSends(kFirstQuestions);
  {
    engine::sqlite::Connection holder(fileOf("Luis"), engine::sqlite::OpenMode::ReadWrite);
    holder.exec("BEGIN IMMEDIATE");
    sync(url());
    EXPECT_EQ(questionsIn(fileOf("Ana")), shipped);
    EXPECT_EQ(queryInt(fileOf("Ana"), "SELECT Propia FROM Contenido"), 0);
    holder.exec("ROLLBACK");
  }
  ASSERT_TRUE(sync(url())) << problem_;
  for (const char* child : {"Ana", "Luis"}) {
    EXPECT_EQ(questionsIn(fileOf(child)), "¿Cuántos patos?|¿Cuántas flores?|¿Cuántos gatos?") << child;
  }
}

// What the server gives is checked by the game's own rules; a class's questions that
// fail them change nothing, here or in the kept file.
TEST_F(ClassContentTest, QuestionsThatDoNotPassTheCheckAreRefusedAndNothingChanges) {
  childrenPlayedHere();
  teacherSends(kFirstQuestions);
  ASSERT_TRUE(sync(url())) << problem_;
  const std::string kept = bytesOf(data_ / school::kContentFile);
  const struct {
    const char* what;
    const char* csv;
  } cases[] = {
      {"a level missing", "actividad,nivel,pregunta,respuesta\n1,2,¿Cuántos patos?,3\n"},
      {"an answer out of range", "actividad,nivel,pregunta,respuesta\n1,1,¿Cuántos patos?,99\n"},
      {"no header", "1,1,¿Cuántos patos?,3\n"},
      {"a row of three columns", "actividad,nivel,pregunta,respuesta\n1,1,¿Cuántos patos?\n"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    db_->exec("UPDATE contenidos SET preguntas = $1", {c.csv});
    ASSERT_TRUE(sync(url())) << problem_;
    EXPECT_EQ(questionsIn(fileOf("Ana")), "¿Cuántos patos?|¿Cuántas flores?|¿Cuántos gatos?");
    EXPECT_EQ(bytesOf(data_ / school::kContentFile), kept);
  }
}

// The stamp names the text: the same questions are the same on every table.
TEST(ClassContentVersion, TheSameTextGivesTheSameStampAndAnotherTextAnother) {
  EXPECT_EQ(school::contentVersion(kFirstQuestions), school::contentVersion(kFirstQuestions));
  EXPECT_NE(school::contentVersion(kFirstQuestions), school::contentVersion(kSecondQuestions));
  EXPECT_GT(school::contentVersion(""), 0);
}

}  // namespace
}  // namespace mesarion::testing
