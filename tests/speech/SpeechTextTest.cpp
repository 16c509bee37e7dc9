#include "speech/SpeechText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace mesarion::speech {
namespace {

// One text with its expected counts. The name becomes part of the test's name, so gtest needs it
// unique and made of letters and digits.
struct CountCase {
  const char* name;
  std::string text;
  int words;
  int syllables;
  int clauseBreaks;
  int sentenceBreaks;
};

// Test names stay readable in the test list.
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class CountSpeech : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountSpeech, CountsWordsSyllablesAndBreaks) {
  const auto& c = GetParam();
  const SpeechCounts counts = countSpeech(c.text);
  EXPECT_EQ(counts.words, c.words) << c.text;
  EXPECT_EQ(counts.syllables, c.syllables) << c.text;
  EXPECT_EQ(counts.clauseBreaks, c.clauseBreaks) << c.text;
  EXPECT_EQ(counts.sentenceBreaks, c.sentenceBreaks) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CountSpeech,
    ::testing::Values(
        // Cuán-tas pa-tas tie-ne un pe-rro: the question marks at both ends are no break.
        CountCase{"Question", "¿Cuántas patas tiene un perro?", 5, 9, 0, 0},
        // Fe-li-ci-da-des. Res-pues-ta co-rrec-ta
        CountCase{"SentenceInside", "Felicidades. Respuesta correcta", 3, 11, 0, 1},
        CountCase{"CommaInside", "Sigue intentando, Respuesta incorrecta", 4, 13, 1, 0},
        // Strong vowels side by side are two syllables (a-é-re-o), accented í breaks a
        // diphthong (dí-a), weak ones join (ciu-dad), "y" alone or closing is a vowel.
        CountCase{"Hiatus", "aéreo", 1, 4, 0, 0}, CountCase{"AccentBreaksDiphthong", "día", 1, 2, 0, 0},
        CountCase{"WeakVowelsJoin", "ciudad", 1, 2, 0, 0}, CountCase{"YAsVowel", "hoy y muy", 3, 3, 0, 0},
        CountCase{"Capitals", "ÁRBOL ÑANDÚ", 2, 4, 0, 0},
        // A digit reads as about two syllables; a decimal point is no break.
        CountCase{"Digits", "Tienes 150 monedas.", 3, 11, 0, 0}, CountCase{"DecimalPoint", "3.5 metros", 2, 6, 0, 0},
        CountCase{"WordWithoutVowels", "TV", 1, 1, 0, 0},
        // A run of marks is one break, the strongest of them.
        CountCase{"RunOfMarks", "Hola... ¿sí?! vale", 3, 5, 0, 2},
        CountCase{"MarkupTagsAreNotSpoken", "<speak>Hola <break time=\"1s\"/> amigo</speak>", 2, 5, 0, 0},
        CountCase{"LoneAngleIsText", "dos < tres", 2, 2, 0, 0}, CountCase{"Empty", "", 0, 0, 0, 0},
        CountCase{"OnlyPunctuation", " ¿? ... ", 0, 0, 0, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ApproximateSpeechSeconds, FollowsTheDocumentedFormula) {
  // 11 syllables / 2 + 1 sentence break + ½ = 7 spoken words.
  const float seconds = approximateSpeechSeconds("Felicidades. Respuesta correcta", 1.0F, 175.0F, 0.9F);
  // Seven words at 175 a minute take 2.4 s, and the factor 0.9 brings that to 2.16 s.
  EXPECT_NEAR(seconds, 7.0 / 175.0 * 60.0 * 0.9, 1e-5);
}

TEST(ApproximateSpeechSeconds, ScalesWithRateWordsPerMinuteAndFactor) {
  const std::string text = "¿Cuántas patas tiene un perro?";
  // Nine syllables / 2 + ½ = 5 spoken words, about 1.71 s at 175 a minute. Doubling the rate or
  // the words per minute, or halving the factor, must each give about 0.86 s.
  const float base = approximateSpeechSeconds(text, 1.0F, 175.0F, 1.0F);
  // With a base of zero the three halving checks would pass without proving anything.
  ASSERT_GT(base, 0.0F);
  EXPECT_NEAR(approximateSpeechSeconds(text, 2.0F, 175.0F, 1.0F), base / 2, 1e-5);
  EXPECT_NEAR(approximateSpeechSeconds(text, 1.0F, 350.0F, 1.0F), base / 2, 1e-5);
  EXPECT_NEAR(approximateSpeechSeconds(text, 1.0F, 175.0F, 0.5F), base / 2, 1e-5);
  // A factor of zero is taken at its word and gives exactly no time, unlike the NaN factor in the
  // next test, which falls back to 1.
  EXPECT_EQ(approximateSpeechSeconds(text, 1.0F, 175.0F, 0.0F), 0.0F);
}

TEST(ApproximateSpeechSeconds, SenselessArgumentsFallBackToTheNormalPace) {
  const std::string text = "Escucha la pregunta";
  const float normal = approximateSpeechSeconds(text, 1.0F, 175.0F, 1.0F);
  // Every ordered comparison with NaN is false, so a test such as "rate <= 0" alone would let it
  // through into the result.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (float rate : {0.0F, -1.0F, nan, inf}) {
    EXPECT_FLOAT_EQ(approximateSpeechSeconds(text, rate, 175.0F, 1.0F), normal) << rate;
  }
  for (float wpm : {0.0F, -175.0F, nan}) {
    EXPECT_FLOAT_EQ(approximateSpeechSeconds(text, 1.0F, wpm, 1.0F), normal) << wpm;
  }
  EXPECT_FLOAT_EQ(approximateSpeechSeconds(text, 1.0F, 175.0F, nan), normal);
  // This rate is tiny but positive and finite, so it is not among the values that must give the
  // normal pace. The estimate only has to stay finite.
  EXPECT_TRUE(std::isfinite(approximateSpeechSeconds(text, 1e-30F, 175.0F, 1.0F)));
}

// The extra ½ word of the formula must not be added when there are no words: at these settings it
// would give about 0.15 s for an empty text.
TEST(ApproximateSpeechSeconds, NothingToSayTakesNoTime) {
  for (const char* text : {"", "   ", "\n\t", "¿?", "<speak></speak>"}) {
    EXPECT_EQ(approximateSpeechSeconds(text, 1.0F, 175.0F, 0.9F), 0.0F) << text;
  }
}

TEST(LooksLikeMarkup, TellsTagsFromComparisons) {
  EXPECT_TRUE(looksLikeMarkup("<speak>Hola</speak>"));
  EXPECT_TRUE(looksLikeMarkup("Hola <break/> amigo"));
  EXPECT_TRUE(looksLikeMarkup("<?xml version=\"1.0\"?><speak>Hola</speak>"));
  EXPECT_FALSE(looksLikeMarkup("Felicidades. Respuesta correcta"));
  // Both angle brackets are present here, so finding a pair is not enough: the "<" is followed by
  // a blank and opens no tag.
  EXPECT_FALSE(looksLikeMarkup("2 < 3 y 5 > 4"));
  EXPECT_FALSE(looksLikeMarkup("<b sin cerrar"));
  EXPECT_FALSE(looksLikeMarkup("<"));
}

TEST(SafeSsml, KeepsSpeechMarkupAndDropsTheRest) {
  struct Case {
    std::string in;
    std::string out;
  };
  // A tag that is not kept loses only its markup, and the text inside it stays: "alert" and "uno"
  // survive. Declarations and comments go whole, and an unclosed comment takes the rest of the
  // text with it. A "<" that opens no tag is escaped as "&lt;", so the result cannot be misread as
  // markup.
  for (const auto& c : std::vector<Case>{
           {"<speak>Hola <break time=\"1s\"/> amigo</speak>", "<speak>Hola <break time=\"1s\"/> amigo</speak>"},
           {"<s><prosody rate=\"slow\">Uno</prosody>, <emphasis>dos</emphasis></s>",
            "<s><prosody rate=\"slow\">Uno</prosody>, <emphasis>dos</emphasis></s>"},
           {"<SPEAK>Hola</SPEAK>", "<SPEAK>Hola</SPEAK>"},
           // Sound files, and the base they would be fetched from, never reach the synthesiser.
           {"<speak xml:base=\"/home\">Hola <audio src=\"x.wav\">campana</audio></speak>",
            "<speak>Hola campana</speak>"},
           {"<?xml version=\"1.0\"?><speak>Hola<!-- nota --></speak>", "<speak>Hola</speak>"},
           {"<script>alert</script><b>uno</b>", "alertuno"},
           {"<p>2 < 3</p>", "<p>2 &lt; 3</p>"},
           {"<s>abierto <", "<s>abierto &lt;"},
           {"<!-- sin cerrar", ""},
       }) {
    EXPECT_EQ(safeSsml(c.in), c.out) << c.in;
  }
}

TEST(IsBlank, OnlyWhiteSpaceIsBlank) {
  EXPECT_TRUE(isBlank(""));
  EXPECT_TRUE(isBlank(" \t\r\n"));
  // In the C locale neither byte is white space by itself, so the two have to be recognised
  // together.
  EXPECT_TRUE(isBlank("\xC2\xA0"));  // no-break space
  EXPECT_FALSE(isBlank(" a "));
  EXPECT_FALSE(isBlank("."));
}

TEST(SanitizeUtf8, KeepsValidTextAndReplacesEachBrokenSequence) {
  const std::string valid = "¿Cuántas patas tiene una araña? \xF0\x9F\x95\xB7";
  EXPECT_EQ(sanitizeUtf8(valid), valid);
  const std::string replacement = "\xEF\xBF\xBD";
  struct Case {
    std::string in;
    std::string out;
  };
  for (const auto& c : std::vector<Case>{
           {"a\xC3", "a" + replacement},          // truncated at the end
           {"\xF0\x9F\x95", replacement},         // truncated four-byte character
           {"\xC0\xAF", replacement},             // overlong "/"
           {"\xED\xA0\x80x", replacement + "x"},  // surrogate
           {"\xF5\x80\x80\x80", replacement},     // past U+10FFFF
           {"\x80z", replacement + "z"},          // stray continuation byte
       }) {
    EXPECT_EQ(sanitizeUtf8(c.in), c.out) << ::testing::PrintToString(c.in);
  }
}

}  // namespace
}  // namespace mesarion::speech

namespace mesarion::speech {
namespace {

TEST(SplitForSynthesis, CutsLongTextAtSentenceEndsAndSpacesOnly) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "Una interfaz tangible usa objetos físicos. ";
  // Drops the blank after the last sentence, since the pieces joined below end in a full stop.
  text.pop_back();
  // The limit is in bytes. A sentence takes 43, as "í" needs two, so two with a blank between them
  // make 87 and a third would not fit. Thirty sentences therefore need at least 15 pieces.
  const auto pieces = splitForSynthesis(text, 100);
  ASSERT_GT(pieces.size(), 5U);
  std::string joined;
  for (const auto& p : pieces) {
    EXPECT_LE(p.size(), 100U);
    EXPECT_EQ(p.back(), '.') << p;  // each piece ends a sentence
    // The blank at each cut belongs to neither piece, so one is put back to compare with the whole
    // text.
    joined += (joined.empty() ? "" : " ") + p;
  }
  EXPECT_EQ(joined, text);
}

TEST(SplitForSynthesis, NeverSplitsACharacterOrAWord) {
  const std::string word = "ññññññññññ";  // 20 bytes, no spaces
  std::string text;
  for (int i = 0; i < 10; ++i) text += word;
  // The 200 bytes hold no blank, so the text must be cut inside the word. The odd limit of 33
  // would fall in the middle of an "ñ"; a piece can hold 32 bytes at most.
  for (const auto& p : splitForSynthesis(text, 33)) {
    EXPECT_LE(p.size(), 33U);
    EXPECT_EQ(p.size() % 2, 0U) << "a two-byte character was cut";
  }
  EXPECT_EQ(splitForSynthesis("corto", 100), (std::vector<std::string>{"corto"}));
  // Empty text gives no pieces at all, not one empty piece.
  EXPECT_TRUE(splitForSynthesis("", 100).empty());
}

}  // namespace
}  // namespace mesarion::speech
