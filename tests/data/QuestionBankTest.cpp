#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/ContentUpdate.h"
#include "data/QuestionBank.h"
#include "store/Sqlite.h"
#include "support/DataFiles.h"
#include "support/TempDir.h"

namespace mesarion::testing {
namespace {

using data::parseQuestions;
using engine::sqlite::Connection;
using engine::sqlite::OpenMode;
using ::testing::HasSubstr;

constexpr const char* kHeader = "actividad,nivel,pregunta,respuesta\n";
constexpr const char* kLongHeader = "actividad,nivel,pregunta,respuesta,nombre_actividad,dibujo,pista\n";

struct BadFile {
  const char* name;
  std::string text;
  int line;
  // A piece of the message, so the words around it can change without breaking the case.
  const char* says;
};

class BadQuestionsFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadQuestionsFile, IsRefusedWithTheLineOfTheFault) {
  const BadFile& c = GetParam();
  const auto parsed = parseQuestions(c.text);
  // Has to stop the test here, since front() on an empty list is undefined.
  ASSERT_FALSE(parsed.problems.empty()) << c.text;
  EXPECT_EQ(parsed.problems.front().line, c.line) << parsed.problems.front().message;
  EXPECT_THAT(parsed.problems.front().message, HasSubstr(c.says));
}

INSTANTIATE_TEST_SUITE_P(
    QuestionImport, BadQuestionsFile,
    ::testing::Values(
        BadFile{"AnswerAboveNine", std::string(kHeader) + "1,1,Uno,1\n1,2,Dos,10\n", 3, "del 1 al 9"},
        BadFile{"AnswerZero", std::string(kHeader) + "1,1,Uno,0\n", 2, "del 1 al 9"},
        BadFile{"AnswerNotANumber", std::string(kHeader) + "1,1,Uno,cuatro\n", 2, "«cuatro»"},
        BadFile{"EmptyQuestion", std::string(kHeader) + "1,1,Uno,1\n1,2,  ,2\n", 3, "vacía"},
        BadFile{"DuplicateLevel", std::string(kHeader) + "1,1,Uno,1\n1,2,Dos,2\n1,2,Otra,3\n", 4, "línea 3"},
        BadFile{"TooFewColumns", std::string(kHeader) + "1,1,Uno\n", 2, "3 columnas"},
        BadFile{"TooManyColumns", std::string(kHeader) + "1,1,Uno,1,extra\n", 2, "5 columnas"},
        BadFile{"BadUtf8",
                std::string(kHeader) + "1,1,Uno,1\n1,2,Espa\xF1"
                                       "a,2\n",
                3, "UTF-8"},
        BadFile{"MissingHeader", "1,1,Uno,1\n", 1, "cabecera"},
        BadFile{"LevelGap", std::string(kHeader) + "1,1,Uno,1\n1,3,Tres,3\n", 3, "falta el nivel 2"},
        BadFile{"LevelZero", std::string(kHeader) + "1,0,Cero,1\n", 2, "nivel"},
        BadFile{"UnclosedQuote", std::string(kHeader) + "1,1,Uno,1\n1,2,\"Dos,2\n", 3, "no las cierra"},
        BadFile{"QuoteInsideAField", std::string(kHeader) + "1,1,Di \"hola\",1\n", 2, "comillas dentro de un campo"},
        BadFile{"HeaderWithNeitherSeparator", "actividad nivel pregunta respuesta\n1 1 Uno 1\n", 1, "punto y coma"},
        BadFile{"HeaderWithTabs", "actividad\tnivel\tpregunta\trespuesta\n", 1, "punto y coma"},
        BadFile{"SemicolonFileWithACommaRow", "actividad;nivel;pregunta;respuesta\n1,1,Uno,1\n", 2, "1 columnas"},
        BadFile{"SemicolonFileMissingHeader", "1;1;Uno;1\n", 1, "cabecera"},
        BadFile{"NoQuestions", kHeader, 1, "no tiene preguntas"},
        BadFile{"LineBreakInAQuestion", std::string(kHeader) + "1,1,\"Uno\ny medio\",1\n", 2, "salto de línea"},
        BadFile{"FourColumnsUnderTheLongHeader", std::string(kLongHeader) + "1,1,Uno,1\n", 2, "se esperan 7"},
        BadFile{"SevenColumnsUnderTheShortHeader", std::string(kHeader) + "1,1,Uno,1,Mía,,\n", 2, "se esperan 4"},
        BadFile{"UnknownPicture", std::string(kLongHeader) + "1,1,Uno,1,Mía,perro:3,\n", 2, "«perro:3»"},
        BadFile{"PictureCountZero", std::string(kLongHeader) + "1,1,Uno,1,Mía,manzana:0,\n", 2, "del 1 al 9"},
        BadFile{"PictureCountTen", std::string(kLongHeader) + "1,1,Uno,1,Mía,manzana:10,\n", 2, "manzana:10"},
        BadFile{"PictureWithoutCount", std::string(kLongHeader) + "1,1,Uno,1,Mía,manzana,\n", 2, "manzana:3"},
        BadFile{"PictureAPath", std::string(kLongHeader) + "1,1,Uno,1,Mía,../../etc:3,\n", 2, "dibujo"},
        BadFile{"TwoNamesForOneActivity", std::string(kLongHeader) + "1,1,Uno,1,Mía,,\n1,2,Dos,2,Tuya,,\n", 3,
                "ya se llama «Mía» en la línea 2"},
        BadFile{"LineBreakInAHint", std::string(kLongHeader) + "1,1,Uno,1,Mía,,\"Mira\nbien\"\n", 2, "salto de línea"}),
    [](const auto& p) { return std::string(p.param.name); });

struct Columns {
  const char* name;
  std::string text;
  data::Question expected;
};

class QuestionColumns : public ::testing::TestWithParam<Columns> {};

// A file of the four columns of older games still reads, without a name, picture or hint.
TEST_P(QuestionColumns, ReadIntoTheQuestion) {
  const Columns& c = GetParam();
  const auto parsed = parseQuestions(c.text);
  ASSERT_TRUE(parsed.problems.empty()) << parsed.problems.front().message;
  ASSERT_EQ(parsed.questions.size(), 1U);
  const data::Question& q = parsed.questions.front();
  EXPECT_EQ(q.actividad, c.expected.actividad);
  EXPECT_EQ(q.pregunta, c.expected.pregunta);
  EXPECT_EQ(q.respuesta, c.expected.respuesta);
  EXPECT_EQ(q.nombreActividad, c.expected.nombreActividad);
  EXPECT_EQ(q.dibujo, c.expected.dibujo);
  EXPECT_EQ(q.pista, c.expected.pista);
}

INSTANTIATE_TEST_SUITE_P(
    QuestionImport, QuestionColumns,
    ::testing::Values(
        Columns{"FourColumns",
                std::string(kHeader) + "2,1,¿Cuántos ojos tienes?,2\n",
                {2, 1, "¿Cuántos ojos tienes?", 2, "", "", ""}},
        Columns{"SevenColumns",
                std::string(kLongHeader) + "2,1,¿Cuántos patos hay?,3,Contar patos,pato:3,Cuéntalos uno por uno\n",
                {2, 1, "¿Cuántos patos hay?", 3, "Contar patos", "pato:3", "Cuéntalos uno por uno"}},
        Columns{"SevenColumnsLeftEmpty",
                std::string(kLongHeader) + "2,1,Pon el tres,3,,,\n",
                {2, 1, "Pon el tres", 3, "", "", ""}},
        Columns{"SpreadsheetHeaderCaseAndSpaces",
                "Actividad, Nivel ,Pregunta,Respuesta,Nombre_Actividad,Dibujo,Pista\n1,1,Uno,1,Mía, gato:9 ,\n",
                {1, 1, "Uno", 1, "Mía", "gato:9", ""}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(QuestionImport, EveryFaultOfAFileIsListedInLineOrder) {
  // An empty question, an answer of 0 and a row of two columns: the parser must go on after a bad
  // row, so a teacher sees all three faults at once.
  const auto parsed = parseQuestions(std::string(kHeader) + "1,1,,1\n1,2,Dos,0\n1,3\n");
  std::vector<int> lines;
  for (const auto& p : parsed.problems) lines.push_back(p.line);
  EXPECT_EQ(lines, (std::vector<int>{2, 3, 4}));
}

TEST(QuestionImport, AQuotedLineBreakCountsAsALineOfTheFile) {
  const auto parsed = parseQuestions(std::string(kHeader) + "1,1,\"Uno,\ndos\",1\n1,2,Dos,11\n");
  ASSERT_EQ(parsed.problems.size(), 2U);
  EXPECT_EQ(parsed.problems[1].line, 4) << parsed.problems[1].message;
}

TEST(QuestionImport, ReadsQuotedCommasQuotesAndSpreadsheetApostrophes) {
  const auto parsed = parseQuestions(
      "\xEF\xBB\xBF"
      "Actividad,Nivel,Pregunta,Respuesta\r\n"
      "1,1,\"¿Cuántas patas, dime, tiene un perro?\",4\r\n"
      "1,2,\"El gato dice \"\"miau\"\"\", 1 \r\n"
      "2,1,'-5 más 7,2\r\n");
  ASSERT_TRUE(parsed.problems.empty()) << parsed.problems.front().message;
  ASSERT_EQ(parsed.questions.size(), 3U);
  EXPECT_EQ(parsed.questions[0].pregunta, "¿Cuántas patas, dime, tiene un perro?");
  EXPECT_EQ(parsed.questions[1].pregunta, "El gato dice \"miau\"");
  EXPECT_EQ(parsed.questions[1].respuesta, 1);
  EXPECT_EQ(parsed.questions[2].actividad, 2);
  EXPECT_EQ(parsed.questions[2].pregunta, "-5 más 7");
}

// One set of questions as each spreadsheet saves it: the other separator inside a
// question is text, quoted by the spreadsheet that wrote it.
struct SpreadsheetFile {
  const char* name;
  std::string text;
};

class SpreadsheetQuestions : public ::testing::TestWithParam<SpreadsheetFile> {};

TEST_P(SpreadsheetQuestions, ReadTheSameWhicheverSeparatorTheyUse) {
  const auto parsed = parseQuestions(GetParam().text);
  ASSERT_TRUE(parsed.problems.empty()) << parsed.problems.front().line << ": " << parsed.problems.front().message;
  std::vector<std::string> questions;
  std::vector<int> answers;
  for (const auto& q : parsed.questions) {
    questions.push_back(std::to_string(q.actividad) + "/" + std::to_string(q.nivel) + " " + q.pregunta);
    answers.push_back(q.respuesta);
  }
  EXPECT_EQ(questions, (std::vector<std::string>{"1/1 ¿Cuántas patas tiene un perro?", "1/2 Uno, dos; ¿y tres?",
                                                 "2/1 Di \"miau\""}));
  EXPECT_EQ(answers, (std::vector<int>{4, 3, 1}));
}

INSTANTIATE_TEST_SUITE_P(
    QuestionImport, SpreadsheetQuestions,
    ::testing::Values(SpreadsheetFile{"Commas",
                                      "actividad,nivel,pregunta,respuesta\n"
                                      "1,1,¿Cuántas patas tiene un perro?,4\n"
                                      "1,2,\"Uno, dos; ¿y tres?\",3\n"
                                      "2,1,\"Di \"\"miau\"\"\",1\n"},
                      // LibreOffice Calc in Spanish, "Texto CSV" with ";" and UTF-8: LF, no byte-order mark.
                      SpreadsheetFile{"LibreOfficeInSpanish",
                                      "actividad;nivel;pregunta;respuesta\n"
                                      "1;1;¿Cuántas patas tiene un perro?;4\n"
                                      "1;2;\"Uno, dos; ¿y tres?\";3\n"
                                      "2;1;\"Di \"\"miau\"\"\";1\n"},
                      // Excel in Spanish, "CSV UTF-8 (delimitado por comas)": a byte-order mark,
                      // ";" all the same, CRLF, and the empty cells of a column typed beside.
                      SpreadsheetFile{"ExcelInSpanish",
                                      "\xEF\xBB\xBF"
                                      "Actividad;Nivel;Pregunta;Respuesta\r\n"
                                      "1;1;¿Cuántas patas tiene un perro?;4\r\n"
                                      "1;2;\"Uno, dos; ¿y tres?\";3\r\n"
                                      "2;1;\"Di \"\"miau\"\"\";1\r\n"
                                      "\r\n"},
                      SpreadsheetFile{"SemicolonsWithSpacesAndNoFinalLineEnd",
                                      "actividad ; nivel ; pregunta ; respuesta\n"
                                      "1 ; 1 ; ¿Cuántas patas tiene un perro? ; 4\n"
                                      "1;2;\"Uno, dos; ¿y tres?\";3\n"
                                      "2;1;\"Di \"\"miau\"\"\"; 1"}),
    [](const auto& p) { return std::string(p.param.name); });

// A player's database with the shipped content and some progress on it.
class QuestionBankOnFile : public ::testing::Test {
 protected:
  // Levels 1 and 2 are solved, level 3 is open without stars, and one badge and one avatar are
  // held. The connection is opened last, once makeDatabase has finished the file.
  QuestionBankOnFile() {
    makeDatabase(file(), Content::Shipped,
                 "UPDATE Niveles SET Estrellas = 3, Estado = 1, Record = 150 WHERE Nivel = 1;"
                 "UPDATE Niveles SET Estrellas = 2, Estado = 1, Record = 100 WHERE Nivel = 2;"
                 "UPDATE Niveles SET Estado = 1 WHERE Nivel = 3;"
                 "UPDATE RewardsUser SET Estado = 1 WHERE id = 1;"
                 "UPDATE ProductosTienda SET EstadoProducto = 1 WHERE id = 2;");
    db = Connection(file(), OpenMode::ReadWrite);
  }
  std::filesystem::path file() const { return dir / "Mesarion.db"; }
  // A query that yields no value gives -1, which none of the expected results uses, so a missing
  // row cannot pass as a zero.
  std::int64_t count(const std::string& sql) { return db.scalar(sql).value_or(-1); }
  void import(const std::string& text) {
    const auto parsed = parseQuestions(text);
    // Leaves import() alone, not the calling test, but does so before a faulty text can reach the
    // database.
    ASSERT_TRUE(parsed.problems.empty()) << parsed.problems.front().message;
    data::replaceQuestions(db, parsed.questions, 77);
  }

  // Declared before db, so the connection is destroyed before the folder object.
  TempDir dir;
  Connection db;
};

TEST_F(QuestionBankOnFile, ImportReplacesTheQuestionsAndKeepsEveryLevelsProgress) {
  // The question file has no badge column, so this picture can only survive if the import carries
  // it over from the old row.
  db.exec("UPDATE TablaActividades SET Badges = 4 WHERE NivelActividad = 3");
  const std::int64_t badgeOfLevel3 = 4;
  import(std::string(kHeader) +
         "1,1,¿Cuántos ojos tienes?,2\n1,2,¿Cuántas narices tienes?,1\n1,3,¿Cuánto es uno más dos?,3\n"
         "1,4,¿Cuántas orejas tiene un conejo?,2\n2,1,¿Cuántas alas tiene un pájaro?,2\n2,2,¿Y una mosca?,2\n");
  EXPECT_EQ(count("SELECT count(*) FROM TablaActividades"), 6);
  EXPECT_EQ(db.prepare("SELECT Pregunta FROM TablaActividades WHERE Actividad = 1 AND NivelActividad = 1").step(),
            true);
  // Levels 1 to 4 stay with their stars, records and state; 5 to 15 are gone.
  EXPECT_EQ(count("SELECT Estrellas FROM Niveles WHERE Actividad = 1 AND Nivel = 1"), 3);
  EXPECT_EQ(count("SELECT Record FROM Niveles WHERE Actividad = 1 AND Nivel = 2"), 100);
  EXPECT_EQ(count("SELECT Estado FROM Niveles WHERE Actividad = 1 AND Nivel = 3"), 1);
  // Level 3 is open but has no stars, so level 4 stays locked.
  EXPECT_EQ(count("SELECT Estado FROM Niveles WHERE Actividad = 1 AND Nivel = 4"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM Niveles WHERE Actividad = 1"), 4);
  // The teacher's new activity gets its levels, numbered on from activity 1's, the first one playable.
  EXPECT_EQ(count("SELECT Estado FROM Niveles WHERE Actividad = 2 AND Nivel = 5"), 1);
  // Locked, because the level before it has not been solved yet.
  EXPECT_EQ(count("SELECT Estado FROM Niveles WHERE Actividad = 2 AND Nivel = 6"), 0);
  // The file's 2,1 and 2,2 follow the four levels of activity 1 and become 5 and 6 here, the same
  // numbers as in Niveles.
  EXPECT_EQ(count("SELECT count(*) FROM TablaActividades WHERE Actividad = 2 AND NivelActividad IN (5, 6)"), 2);
  // A level that stays keeps its badge picture; badges earned and avatars bought stay.
  EXPECT_EQ(count("SELECT Badges FROM TablaActividades WHERE Actividad = 1 AND NivelActividad = 3"), badgeOfLevel3);
  EXPECT_EQ(count("SELECT Estado FROM RewardsUser WHERE id = 1"), 1);
  EXPECT_EQ(count("SELECT EstadoProducto FROM ProductosTienda WHERE id = 2"), 1);
  // Propia marks the bank as the teacher's own, and Version takes the number handed to
  // replaceQuestions.
  EXPECT_EQ(count("SELECT Propia FROM Contenido WHERE id = 1"), 1);
  EXPECT_EQ(count("SELECT Version FROM Contenido WHERE id = 1"), 77);
}

TEST_F(QuestionBankOnFile, NamesPicturesAndHintsAreStoredAndExportedAgain) {
  const std::string text = std::string("\xEF\xBB\xBF") +
                           "actividad,nivel,pregunta,respuesta,nombre_actividad,dibujo,pista\r\n"
                           "1,1,¿Cuántos patos hay?,3,Patos,pato:3,Cuéntalos uno por uno\r\n"
                           "1,2,Pon el dos,2,Patos,,\r\n"
                           "2,1,Otra,4,,,\r\n";
  import(text);
  EXPECT_EQ(queryText(file(), "SELECT Dibujo FROM TablaActividades WHERE Actividad = 1 AND NivelActividad = 1"),
            "pato:3");
  EXPECT_EQ(queryText(file(), "SELECT Pista FROM TablaActividades WHERE Actividad = 1 AND NivelActividad = 1"),
            "Cuéntalos uno por uno");
  EXPECT_EQ(queryText(file(), "SELECT Nombre FROM Actividades WHERE id = 1"), "Patos");
  // Without a name of its own the activity is called by its number, not by the
  // packaged activity that had that number.
  EXPECT_EQ(queryText(file(), "SELECT Nombre FROM Actividades WHERE id = 2"), "Actividad 2");
  EXPECT_EQ(count("SELECT count(*) FROM Actividades"), 2);
  EXPECT_EQ(data::exportQuestions(db), std::string("\xEF\xBB\xBF") +
                                           "actividad,nivel,pregunta,respuesta,nombre_actividad,dibujo,pista\r\n"
                                           "1,1,¿Cuántos patos hay?,3,Patos,pato:3,Cuéntalos uno por uno\r\n"
                                           "1,2,Pon el dos,2,Patos,,\r\n"
                                           "2,1,Otra,4,Actividad 2,,\r\n");
}

TEST_F(QuestionBankOnFile, TheShippedBankExportedAndImportedKeepsItsActivitiesPicturesAndHints) {
  const std::string before =
      queryText(file(), "SELECT group_concat(id || Nombre || Dibujo || Pista, '|') FROM Actividades");
  import(data::exportQuestions(db));
  EXPECT_EQ(queryText(file(), "SELECT group_concat(id || Nombre || Dibujo || Pista, '|') FROM Actividades"), before);
  EXPECT_EQ(count("SELECT count(*) FROM TablaActividades WHERE Dibujo <> ''"),
            shippedCount("SELECT count(*) FROM TablaActividades WHERE Dibujo <> ''"));
}

TEST_F(QuestionBankOnFile, ALevelAddedToOneActivityLeavesAnothersProgressWithIt) {
  import(std::string(kHeader) + "1,1,Uno,1\n1,2,Dos,2\n2,1,Otra uno,3\n2,2,Otra dos,4\n");
  db.exec("UPDATE Niveles SET Estrellas = 3 WHERE Actividad = 2 AND Nivel = 3");
  import(std::string(kHeader) + "1,1,Uno,1\n1,2,Dos,2\n1,3,Tres,3\n2,1,Otra uno,3\n2,2,Otra dos,4\n");
  // Activity 2's first level is now level 4 of the table, and still has its three stars.
  EXPECT_EQ(count("SELECT Estrellas FROM Niveles WHERE Actividad = 2 AND Nivel = 4"), 3);
  EXPECT_EQ(count("SELECT Estado FROM Niveles WHERE Actividad = 2 AND Nivel = 5"), 1);
  EXPECT_EQ(count("SELECT Estrellas FROM Niveles WHERE Actividad = 1 AND Nivel = 3"), 0);
  EXPECT_EQ(count("SELECT Estado FROM Niveles WHERE Actividad = 1 AND Nivel = 3"), 1);
  EXPECT_EQ(data::exportQuestions(db),
            "\xEF\xBB\xBF"
            "actividad,nivel,pregunta,respuesta,nombre_actividad,dibujo,pista\r\n1,1,Uno,1,Actividad 1,,\r\n"
            "1,2,Dos,2,Actividad 1,,\r\n1,3,Tres,3,Actividad 1,,\r\n2,1,Otra uno,3,Actividad 2,,\r\n"
            "2,2,Otra dos,4,Actividad 2,,\r\n");
}

TEST_F(QuestionBankOnFile, ANewLevelAfterOneWithStarsIsPlayable) {
  // Level 16 is new; level 15 was solved before the import.
  db.exec("UPDATE Niveles SET Estrellas = 1, Estado = 1 WHERE Nivel = 15");
  std::string text = kHeader;
  for (int n = 1; n <= 16; ++n) text += "1," + std::to_string(n) + ",Pregunta " + std::to_string(n) + ",1\n";
  import(text);
  EXPECT_EQ(count("SELECT Estado FROM Niveles WHERE Nivel = 16"), 1);
  EXPECT_EQ(count("SELECT Estrellas FROM Niveles WHERE Nivel = 1"), 3);
}

TEST_F(QuestionBankOnFile, AFailedImportChangesNothing) {
  db.exec(
      "CREATE TRIGGER refuse BEFORE INSERT ON TablaActividades WHEN NEW.NivelActividad = 2 "
      "BEGIN SELECT RAISE(ABORT, 'no'); END");
  const auto parsed = parseQuestions(std::string(kHeader) + "1,1,Uno,1\n1,2,Dos,2\n");
  EXPECT_THROW(data::replaceQuestions(db, parsed.questions, 5), engine::sqlite::Error);
  EXPECT_EQ(count("SELECT count(*) FROM TablaActividades"), shippedLevels());
  EXPECT_EQ(count("SELECT count(*) FROM Niveles"), shippedLevels());
  EXPECT_EQ(count("SELECT Propia FROM Contenido"), 0);
}

TEST_F(QuestionBankOnFile, ExportThenImportGivesTheSameBank) {
  db.exec("UPDATE TablaActividades SET Pregunta = '=SUMA(1,2), \"dijo\"' WHERE NivelActividad = 2");
  const std::string exported = data::exportQuestions(db);
  EXPECT_THAT(exported, HasSubstr("1,2,\"'=SUMA(1,2), \"\"dijo\"\"\",1,"));
  const std::string before = exported;
  import(exported);
  EXPECT_EQ(data::exportQuestions(db), before);
  EXPECT_EQ(count("SELECT count(*) FROM TablaActividades"), shippedLevels());
  EXPECT_EQ(count("SELECT Estrellas FROM Niveles WHERE Nivel = 1"), 3);
}

TEST_F(QuestionBankOnFile, AnExportWithSemicolonsImportsBackTheSameBank) {
  db.exec("UPDATE TablaActividades SET Pregunta = 'Uno; dos, tres' WHERE NivelActividad = 2");
  const std::string before = data::exportQuestions(db);
  const std::string exported = data::exportQuestions(db, ';');
  EXPECT_THAT(exported, HasSubstr("actividad;nivel;pregunta;respuesta;nombre_actividad;dibujo;pista\r\n"));
  EXPECT_THAT(exported, HasSubstr("\r\n1;2;\"Uno; dos, tres\";1;Números de cada día;;\r\n"));
  import(exported);
  EXPECT_EQ(data::exportQuestions(db), before);
  EXPECT_EQ(count("SELECT Estrellas FROM Niveles WHERE Nivel = 2"), 2);
}

// A database from before the answer record and the content stamp, with progress.
class OlderPlayerDatabase : public ::testing::Test {
 protected:
  OlderPlayerDatabase() {
    // Two files: the package with all 15 levels, and a player's copy cut down to ten, with an old
    // text at level 1, stars on levels 1 to 3 and level 4 open.
    makeDatabase(packaged(), Content::Shipped);
    makeDatabase(player(), Content::Shipped,
                 "DROP TABLE Contenido; DROP TABLE Respuestas;"
                 "DELETE FROM TablaActividades WHERE NivelActividad > 10;"
                 "DELETE FROM Niveles WHERE Nivel > 10;"
                 "UPDATE TablaActividades SET Pregunta = 'vieja' WHERE NivelActividad = 1;"
                 "UPDATE Niveles SET Estrellas = 2, Estado = 1, Record = 100 WHERE Nivel IN (1, 2, 3);"
                 "UPDATE Niveles SET Estado = 1 WHERE Nivel = 4;"
                 "UPDATE RewardsUser SET Estado = 1 WHERE id = 1;");
  }
  std::filesystem::path packaged() const { return dir / "paquete" / "Mesarion.db"; }
  std::filesystem::path player() const { return dir / "jugador" / "Mesarion.db"; }

  TempDir dir;
};

TEST_F(OlderPlayerDatabase, TakesTheNewerPackagedQuestionsAndKeepsItsProgress) {
  Connection db(player(), OpenMode::ReadWrite);
  EXPECT_TRUE(data::updateContentFrom(db, packaged()));
  EXPECT_EQ(db.scalar("SELECT count(*) FROM TablaActividades").value_or(-1), shippedLevels());
  EXPECT_EQ(db.scalar("SELECT count(*) FROM TablaActividades WHERE Pregunta = 'vieja'").value_or(-1), 0);
  EXPECT_EQ(db.scalar("SELECT count(*) FROM Niveles").value_or(-1), shippedLevels());
  EXPECT_EQ(db.scalar("SELECT Estrellas FROM Niveles WHERE Nivel = 3").value_or(-1), 2);
  EXPECT_EQ(db.scalar("SELECT Estado FROM Niveles WHERE Nivel = 4").value_or(-1), 1);
  EXPECT_EQ(db.scalar("SELECT Estado FROM Niveles WHERE Nivel = 11").value_or(-1), 0);
  EXPECT_EQ(db.scalar("SELECT Estado FROM RewardsUser WHERE id = 1").value_or(-1), 1);
  // The answer record exists now, and the stamp says which content it holds.
  EXPECT_EQ(db.scalar("SELECT count(*) FROM Respuestas").value_or(-1), 0);
  EXPECT_EQ(data::contentVersionOf(db).version, queryInt(packaged(), "SELECT Version FROM Contenido"));
  // Once up to date, nothing more is done.
  EXPECT_FALSE(data::updateContentFrom(db, packaged()));
}

TEST_F(OlderPlayerDatabase, ATeachersOwnQuestionsAreNotReplacedByAPackagedUpdate) {
  Connection db(player(), OpenMode::ReadWrite);
  // Brings the player's file up to date first, so that the refusal below comes from the teacher's
  // import and not from a missing stamp.
  data::updateContentFrom(db, packaged());
  const auto parsed = parseQuestions(std::string(kHeader) + "1,1,Mía,3\n");
  data::replaceQuestions(db, parsed.questions, 5);
  // The packaged questions were taken a moment ago; now that the bank is the teacher's own they
  // are refused, and its single question stays.
  EXPECT_FALSE(data::updateContentFrom(db, packaged()));
  EXPECT_EQ(db.scalar("SELECT count(*) FROM TablaActividades").value_or(-1), 1);
}

TEST(ContentVersions, WhichSourceReplacesWhichBank) {
  using data::ContentVersion;
  using data::shouldTakeContent;
  // The offered content comes first and the present bank second, as version and whether it is a
  // teacher's own. Between two of the same kind the higher version wins and an equal one changes
  // nothing. Between kinds the version does not count: packaged 9 does not replace own 5, but own
  // 5 replaces packaged 9.
  EXPECT_TRUE(shouldTakeContent({2, false}, {1, false}));
  EXPECT_FALSE(shouldTakeContent({1, false}, {1, false}));
  EXPECT_FALSE(shouldTakeContent({1, false}, {2, false}));
  EXPECT_FALSE(shouldTakeContent({9, false}, {5, true}));
  EXPECT_TRUE(shouldTakeContent({5, true}, {9, false}));
  EXPECT_TRUE(shouldTakeContent({6, true}, {5, true}));
  EXPECT_FALSE(shouldTakeContent({5, true}, {5, true}));
}

}  // namespace
}  // namespace mesarion::testing
