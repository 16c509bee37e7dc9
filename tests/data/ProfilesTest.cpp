#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "data/Profiles.h"
#include "support/DataFiles.h"
#include "support/TempDir.h"

namespace mesarion::testing {
namespace {

struct NameCase {
  const char* name;
  std::string profile;
  // Empty when the name is accepted; else a part of the Spanish reason.
  std::string refusal;
};

class ProfileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ProfileName, IsAcceptedOnlyWhenItIsOneSafeFolderNameThatReadsAsItLooks) {
  const std::string problem = data::profileNameProblem(GetParam().profile);
  if (GetParam().refusal.empty()) {
    EXPECT_EQ(problem, "") << GetParam().profile;
  } else {
    EXPECT_THAT(problem, ::testing::HasSubstr(GetParam().refusal)) << GetParam().profile;
  }
}

// Forty letters, every one accented, typed composed and decomposed.
std::string repeated(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

const std::string kComposedA = "\u00e1";     // á as one code point
const std::string kDecomposedA = "a\u0301";  // a and a combining acute accent
const char* const kInvisible = "caracteres invisibles ni de control";
const char* const kNoLetter = "no es una letra";
const char* const kTooLong = "como mucho 40 letras";

INSTANTIATE_TEST_SUITE_P(
    Profiles, ProfileName,
    ::testing::Values(
        NameCase{"PlainName", "ana", ""}, NameCase{"AccentsAndSpaces", "José María", ""},
        NameCase{"Digits", "mesa 3", ""}, NameCase{"Decomposed", "Jose\u0301", ""},
        NameCase{"OtherScripts", "Ελένη Наташа 美咲", ""},
        NameCase{"FortyLetters", std::string(data::kMaxProfileNameLetters, 'a'), ""},
        NameCase{"FortyAccentedLetters", repeated(kComposedA, 40), ""},
        NameCase{"FortyDecomposedLetters", repeated(kDecomposedA, 40), ""},
        NameCase{"FortyOneLetters", std::string(data::kMaxProfileNameLetters + 1, 'a'), kTooLong},
        NameCase{"FortyOneAccentedLetters", repeated(kComposedA, 41), kTooLong},
        NameCase{"FortyOneDecomposedLetters", repeated(kDecomposedA, 41), kTooLong},
        // One letter under a heap of accents is short in letters, not on disk.
        NameCase{"HeapOfAccents", std::string("a").append(repeated("\u0301", 200)), kTooLong},
        NameCase{"Empty", "", "vacío"}, NameCase{"Slash", "a/b", "«/»"}, NameCase{"Backslash", "a\\b", "«/»"},
        NameCase{"DotDot", "..", "«..»"}, NameCase{"DotDotInside", "a..b", "«..»"},
        NameCase{"Dot", ".", "empezar por «.»"}, NameCase{"Hidden", ".ana", "empezar por «.»"},
        NameCase{"LeadingDash", "-rf", "«-»"}, NameCase{"LeadingAccent", "\u0301Ana", "empezar por un acento"},
        NameCase{"Newline", "ana\nbeto", kInvisible}, NameCase{"Nul", std::string("a\0b", 3), kInvisible},
        NameCase{"Delete", "ana\x7f", kInvisible}, NameCase{"NextLineC1", "ana\u0085beto", kInvisible},
        NameCase{"RightToLeftOverride", "\u202eanA", kInvisible},
        NameCase{"RightToLeftIsolate", "An\u2067a", kInvisible}, NameCase{"ZeroWidthSpace", "An\u200ba", kInvisible},
        NameCase{"ZeroWidthJoiner", "An\u200da", kInvisible}, NameCase{"ByteOrderMark", "\ufeffAna", kInvisible},
        NameCase{"SoftHyphen", "An\u00ada", kInvisible}, NameCase{"NoBreakSpace", "Ana\u00a0María", kInvisible},
        NameCase{"IdeographicSpace", "Ana\u3000María", kInvisible}, NameCase{"HangulFiller", "Ana\u3164", kInvisible},
        NameCase{"LineSeparator", "Ana\u2028Beto", kInvisible},
        NameCase{"ParagraphSeparator", "Ana\u2029Beto", kInvisible},
        NameCase{"NonCharacterFFFE", "Ana\xef\xbf\xbe", kNoLetter},
        NameCase{"NonCharacterFDD0", "Ana\ufdd0", kNoLetter},
        NameCase{"NonCharacterOfAPlane", "Ana\U0001fffe", kNoLetter}, NameCase{"Unassigned", "Ana\u0378", kNoLetter},
        NameCase{"PrivateUse", "Ana\ue000", kNoLetter},
        // A surrogate's code in UTF-8 is no UTF-8 at all.
        NameCase{"Surrogate", "Ana\xed\xa0\x80", "UTF-8"},
        NameCase{"BadUtf8",
                 "Espa\xF1"
                 "a",
                 "UTF-8"},
        NameCase{"OverlongSlash",
                 "a\xc0\xaf"
                 "b",
                 "UTF-8"},
        // The game's font draws emoji as one same box: refused, alone or joined.
        NameCase{"Emoji", "Ana \U0001f98a", "emojis"}, NameCase{"EmojiWithSkinTone", "\U0001f44d\U0001f3fd", "emojis"},
        NameCase{"EmojiSequence", "\U0001f468\u200d\U0001f467", "emojis"},
        NameCase{"Flag", "Ana \U0001f1ea\U0001f1f8", "emojis"}, NameCase{"TrailingSpace", "ana ", "espacio"}),
    [](const auto& p) { return std::string(p.param.name); });

// "José" typed with the accented letter and with a separate accent is one child,
// with one folder, however the teacher's keyboard or an old copy wrote it.
TEST(Profiles, ANameTypedComposedOrDecomposedIsOneProfile) {
  const std::string composed = "Jos\u00e9";
  const std::string decomposed = "Jose\u0301";
  ASSERT_NE(composed, decomposed);
  EXPECT_EQ(data::profileName(decomposed), composed);
  EXPECT_EQ(data::profileName(composed), composed);
  EXPECT_EQ(data::profileNameLetters(decomposed), 4U);
  TempDir root;
  EXPECT_EQ(data::profileFolder(root.path(), decomposed), root / "perfiles" / composed);
  EXPECT_EQ(data::profileFolder(root.path(), decomposed), data::profileFolder(root.path(), composed));
}

// A folder made under the decomposed form (copied from a system that stores names
// so) is found by either form and listed once, composed.
TEST(Profiles, AFolderUnderTheDecomposedFormIsStillTheChildsFolder) {
  TempDir root;
  const std::string composed = "Jos\u00e9";
  const std::string decomposed = "Jose\u0301";
  std::filesystem::create_directories(root / "perfiles" / decomposed);
  EXPECT_EQ(data::profileFolder(root.path(), composed), root / "perfiles" / decomposed);
  EXPECT_EQ(data::profileFolder(root.path(), decomposed), root / "perfiles" / decomposed);
  EXPECT_EQ(data::listProfiles(root.path()), (std::vector<std::string>{composed}));
  // Both forms on disk: the composed folder is the one played, the name listed once.
  std::filesystem::create_directories(root / "perfiles" / composed);
  EXPECT_EQ(data::profileFolder(root.path(), decomposed), root / "perfiles" / composed);
  EXPECT_EQ(data::listProfiles(root.path()), (std::vector<std::string>{composed}));
}

// A folder whose name the game would now refuse is not listed as a profile.
TEST(Profiles, AFolderWithAnInvisibleCharacterIsNoProfile) {
  TempDir root;
  std::filesystem::create_directories(root / "perfiles" / "Ana");
  std::filesystem::create_directories(root / "perfiles" / "An\u200ba");
  std::filesystem::create_directories(root / "perfiles" / "\u202eanA");
  EXPECT_EQ(data::listProfiles(root.path()), (std::vector<std::string>{"Ana"}));
}

TEST(Profiles, TheMainProfileStaysInTheDataFolderAndOthersGetTheirOwn) {
  EXPECT_EQ(data::profileFolder("/datos", data::kMainProfile), std::filesystem::path("/datos"));
  EXPECT_EQ(data::profileFolder("/datos", "ana"), std::filesystem::path("/datos/perfiles/ana"));
}

TEST(Profiles, AreListedMainFirstThenByNameLeavingOutWhatNoNameCouldMake) {
  TempDir root;
  EXPECT_TRUE(data::listProfiles(root.path()).empty());
  // The teacher's import makes the main database before anyone has played it.
  root.write("Mesarion.db", "");
  EXPECT_TRUE(data::listProfiles(root.path()).empty());
  // Settings stand for a profile that has been played; the database alone did not list it.
  root.write("settings.db", "");
  std::filesystem::create_directories(root / "perfiles/Beto");
  std::filesystem::create_directories(root / "perfiles/ana");
  std::filesystem::create_directories(root / "perfiles/.oculto");
  root.write("perfiles/archivo", "x");
  // Byte order would put "Beto" before "ana", so the sort has to ignore case. ".oculto" is no
  // valid name and "archivo" is not a folder.
  EXPECT_EQ(data::listProfiles(root.path()), (std::vector<std::string>{"principal", "ana", "Beto"}));
}

// A class looks for its names as they read them: accented capitals among their
// letter, ñ after n, and case aside.
TEST(Profiles, AreListedAsASpanishReaderLooksForThem) {
  TempDir root;
  for (const char* name : {"Óscar", "Nora", "Ñandú", "olga", "Ángel", "Beto", "Íñigo", "Ivan", "Úrsula", "Zoe"}) {
    std::filesystem::create_directories(root / "perfiles" / name);
  }
  EXPECT_EQ(data::listProfiles(root.path()), (std::vector<std::string>{"Ángel", "Beto", "Íñigo", "Ivan", "Nora",
                                                                       "Ñandú", "olga", "Óscar", "Úrsula", "Zoe"}));
}

struct NumbersCase {
  const char* name;
  std::vector<std::optional<std::int32_t>> stored;
  std::vector<std::int32_t> given;
};

class PictureNumbers : public ::testing::TestWithParam<NumbersCase> {};

// Every child keeps the number they were given, and no two share one, whatever
// the files hold.
TEST_P(PictureNumbers, KeepWhatIsStoredAndGiveTheSmallestFreeOnes) {
  EXPECT_EQ(data::pictureNumbers(GetParam().stored), GetParam().given);
}

constexpr std::nullopt_t kNone = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Profiles, PictureNumbers,
    ::testing::Values(NumbersCase{"NoneYet", {kNone, kNone, kNone}, {0, 1, 2}},
                      // A child joining a class between others takes the free number, and theirs stay.
                      NumbersCase{"ANewcomerAmongOthers", {0, kNone, 1, 2}, {0, 3, 1, 2}},
                      NumbersCase{"AGapLeftByOneWhoWent", {0, 2, kNone}, {0, 2, 1}},
                      // A copied folder brings another child's number: the later one gets a new one.
                      NumbersCase{"TwoWithTheSameNumber", {4, 4, kNone}, {4, 0, 1}},
                      NumbersCase{"ANegativeNumber", {-3, kNone}, {0, 1}}, NumbersCase{"Empty", {}, {}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace mesarion::testing
