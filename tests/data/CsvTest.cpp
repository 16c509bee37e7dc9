#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/Csv.h"
#include "support/DataFiles.h"

namespace mesarion::testing {
namespace {

namespace csv = data::csv;
using ::testing::ElementsAre;

struct ParseCase {
  const char* name;
  std::string text;
  std::vector<std::vector<std::string>> fields;
  // Counted from 1, with one entry for each record in fields.
  std::vector<int> lines;
};

class CsvParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CsvParse, ReadsFieldsAndTheLineEachRecordStartsOn) {
  const ParseCase& c = GetParam();
  const auto records = csv::parse(c.text);
  // Two parallel lists let a failure show whether the text or the line count is wrong. Comparing
  // whole vectors also checks the number of records.
  std::vector<std::vector<std::string>> fields;
  std::vector<int> lines;
  for (const auto& r : records) {
    fields.push_back(r.fields);
    lines.push_back(r.line);
  }
  EXPECT_EQ(fields, c.fields) << c.text;
  EXPECT_EQ(lines, c.lines) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Csv, CsvParse,
    ::testing::Values(
        ParseCase{"PlainFields", "a,b,c\n1,2,3\n", {{"a", "b", "c"}, {"1", "2", "3"}}, {1, 2}},
        ParseCase{"CrLfAndNoFinalLineEnd", "a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}, {1, 2}},
        ParseCase{"QuotedCommaAndDoubledQuote", "\"x, y\",\"di \"\"hola\"\"\"\n", {{"x, y", "di \"hola\""}}, {1}},
        ParseCase{
            "QuotedLineBreakKeepsTheLineCount", "\"uno\ndos\",3\nfin,4\n", {{"uno\ndos", "3"}, {"fin", "4"}}, {1, 3}},
        ParseCase{"EmptyFieldsAndTrailingComma", ",,\na,\n", {{"", "", ""}, {"a", ""}}, {1, 2}},
        ParseCase{"BlankLinesAreSkipped", "a\n\n\r\nb\n", {{"a"}, {"b"}}, {1, 4}},
        ParseCase{"ByteOrderMarkIsSkipped",
                  "\xEF\xBB\xBF"
                  "a,b\n",
                  {{"a", "b"}},
                  {1}},
        ParseCase{"QuotedEmptyFieldIsARecord", "\"\"\n", {{""}}, {1}}),
    [](const auto& p) { return std::string(p.param.name); });

struct BadCase {
  const char* name;
  std::string text;
  int line;
};

class CsvBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(CsvBad, NamesTheLineOfTheFault) {
  try {
    // Only the exception matters, so the result is dropped. An exception of another type is not
    // caught here and fails the test.
    csv::parse(GetParam().text);
    FAIL() << "no error for " << GetParam().text;
  } catch (const csv::Error& e) {
    EXPECT_EQ(e.line(), GetParam().line) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Csv, CsvBad,
                         ::testing::Values(BadCase{"UnclosedQuoteNamesWhereItOpened", "a\nb,\"abierto\nmas\n", 2},
                                           BadCase{"TextAfterClosingQuote", "a\n\"x\"y,1\n", 2},
                                           BadCase{"QuoteInsideAnUnquotedField", "a\nb\nx\"y\n", 3}),
                         [](const auto& p) { return std::string(p.param.name); });

// The same records in either dialect: the other separator inside a field is text.
struct DialectCase {
  const char* name;
  char separator;
  std::string text;
  std::vector<std::vector<std::string>> fields;
};

class CsvDialect : public ::testing::TestWithParam<DialectCase> {};

TEST_P(CsvDialect, SplitsAtItsSeparatorOnly) {
  const DialectCase& c = GetParam();
  EXPECT_EQ(csv::separatorOf(c.text), c.separator) << c.text;
  std::vector<std::vector<std::string>> fields;
  for (const auto& r : csv::parse(c.text, c.separator)) fields.push_back(r.fields);
  EXPECT_EQ(fields, c.fields) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Csv, CsvDialect,
    ::testing::Values(DialectCase{"Commas", ',', "a,b\n1;2,3\n", {{"a", "b"}, {"1;2", "3"}}},
                      DialectCase{"Semicolons", ';', "a;b\n1,5;3\n", {{"a", "b"}, {"1,5", "3"}}},
                      DialectCase{"SemicolonsQuotingBoth",
                                  ';',
                                  "a;b\n\"x; y, z\";\"dice \"\"sí\"\"\"\n",
                                  {{"a", "b"}, {"x; y, z", "dice \"sí\""}}},
                      DialectCase{
                          "QuotedCommasInASemicolonHeader", ';', "\"a,b,c\";d\n1;2\n", {{"a,b,c", "d"}, {"1", "2"}}},
                      DialectCase{"TheMoreFrequentWins", ';', "a;b;c,d\n", {{"a", "b", "c,d"}}},
                      DialectCase{"BlankLinesBeforeTheHeader", ';', "\r\n\na;b\n", {{"a", "b"}}},
                      DialectCase{"ExcelInSpanish",
                                  ';',
                                  "\xEF\xBB\xBF"
                                  "actividad;nivel;pregunta;respuesta\r\n1;1;\"Uno; dos\";2\r\n",
                                  {{"actividad", "nivel", "pregunta", "respuesta"}, {"1", "1", "Uno; dos", "2"}}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(CsvSeparator, AFirstLineWithNeitherSeparatorHasNone) {
  EXPECT_EQ(csv::separatorOf("actividad\n1;2\n"), std::nullopt);
  EXPECT_EQ(csv::separatorOf("\"a;b\"\n"), std::nullopt) << "a separator inside quotes separates nothing";
  EXPECT_EQ(csv::separatorOf(""), std::nullopt);
  EXPECT_EQ(csv::separatorOf("actividad\tnivel\n"), std::nullopt);
}

TEST(CsvSeparator, WhatIsWrittenWithEitherSeparatorReadsBack) {
  const std::vector<std::string> texts = {"1,5", "a;b", "=1;2", "dice \"sí\"", "plain"};
  for (const char separator : {csv::kComma, csv::kSemicolon}) {
    std::vector<std::string> cells;
    for (const auto& t : texts) cells.push_back(csv::textField(t));
    const std::string written = csv::line(cells, separator);
    EXPECT_EQ(csv::separatorOf(written), separator) << written;
    const auto records = csv::parse(written, separator);
    ASSERT_EQ(records.size(), 1U) << written;
    std::vector<std::string> back;
    for (const auto& f : records[0].fields) back.push_back(csv::fromTextField(f));
    EXPECT_EQ(back, texts) << written;
  }
  EXPECT_EQ(csv::line({"a", "b"}, csv::kSemicolon), "a;b\r\n");
}

TEST(CsvMessages, AreSpanish) {
  for (const std::string text : {"a\nb,\"abierto\n", "a\n\"x\"y,1\n", "a\nx\"y\n"}) {
    try {
      csv::parse(text);
      FAIL() << "no error for " << text;
    } catch (const csv::Error& e) {
      EXPECT_THAT(e.what(), ::testing::HasSubstr("comillas")) << text;
    }
  }
}

TEST(CsvUtf8, TellsWellFormedFromBrokenBytes) {
  EXPECT_TRUE(csv::isValidUtf8("¿Cuántas? ñ € 😀"));
  EXPECT_FALSE(
      csv::isValidUtf8("Espa\xF1"
                       "a"));                          // Latin-1
  EXPECT_FALSE(csv::isValidUtf8("\xC3"));              // cut short
  EXPECT_FALSE(csv::isValidUtf8("\xC0\xAF"));          // overlong
  EXPECT_FALSE(csv::isValidUtf8("\xED\xA0\x80"));      // a surrogate
  EXPECT_FALSE(csv::isValidUtf8("\xF4\x90\x80\x80"));  // past U+10FFFF
}

TEST(CsvWrite, QuotesWhatNeedsItAndNeutralisesFormulas) {
  EXPECT_EQ(csv::textField("hola"), "hola");
  EXPECT_EQ(csv::textField("a, b"), "\"a, b\"");
  EXPECT_EQ(csv::textField("a; b"), "\"a; b\"");
  EXPECT_EQ(csv::textField("di \"sí\""), "\"di \"\"sí\"\"\"");
  EXPECT_EQ(csv::textField("=1+1"), "'=1+1");
  EXPECT_EQ(csv::textField("+34"), "'+34");
  EXPECT_EQ(csv::textField("-5"), "'-5");
  EXPECT_EQ(csv::textField("@SUM(A1)"), "'@SUM(A1)");
  // Some spreadsheets pass over a leading tab or carriage return and read the formula behind it.
  EXPECT_EQ(csv::textField("\t=1+1"), "'\t=1+1");
  EXPECT_EQ(csv::textField("\r=1+1"), "\"'\r=1+1\"");
  EXPECT_EQ(csv::textField("a\t=1"), "a\t=1") << "only the cell's first character leads a formula";
  EXPECT_EQ(csv::textField("=HYPERLINK(\"x\",\"y\")"), "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\"");
  EXPECT_EQ(csv::plainField("-5"), "-5");
  EXPECT_EQ(csv::line({"a", "b"}), "a,b\r\n");
}

TEST(CsvWrite, WhatIsWrittenReadsBackAsItWas) {
  const std::vector<std::string> texts = {"=1+1", "a, \"b\"", "línea\nnueva", "-3", "'ya", " borde ", "\t@A1", "\r+2"};
  std::vector<std::string> cells;
  for (const auto& t : texts) cells.push_back(csv::textField(t));
  const auto records = csv::parse(csv::line(cells));
  ASSERT_EQ(records.size(), 1U);
  std::vector<std::string> back;
  for (const auto& f : records[0].fields) back.push_back(csv::fromTextField(f));
  EXPECT_EQ(back, texts);
}

}  // namespace
}  // namespace mesarion::testing
