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
  bool accepted;
};

class ProfileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ProfileName, IsAcceptedOnlyWhenItIsOneSafeFolderName) {
  const std::string problem = data::profileNameProblem(GetParam().profile);
  EXPECT_EQ(problem.empty(), GetParam().accepted) << GetParam().profile << ": " << problem;
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, ProfileName,
    ::testing::Values(NameCase{"PlainName", "ana", true}, NameCase{"AccentsAndSpaces", "José María", true},
                      NameCase{"Digits", "mesa 3", true},
                      NameCase{"Longest", std::string(data::kMaxProfileNameBytes, 'a'), true},
                      NameCase{"Empty", "", false}, NameCase{"Slash", "a/b", false},
                      NameCase{"Backslash", "a\\b", false}, NameCase{"DotDot", "..", false},
                      NameCase{"DotDotInside", "a..b", false}, NameCase{"Dot", ".", false},
                      NameCase{"Hidden", ".ana", false}, NameCase{"LeadingDash", "-rf", false},
                      NameCase{"Newline", "ana\nbeto", false}, NameCase{"Nul", std::string("a\0b", 3), false},
                      NameCase{"BadUtf8", "Espa\xF1" "a", false},
                      NameCase{"TooLong", std::string(data::kMaxProfileNameBytes + 1, 'a'), false},
                      NameCase{"TrailingSpace", "ana ", false}),
    [](const auto& p) { return std::string(p.param.name); });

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
  root.write("settings.db", "");
  std::filesystem::create_directories(root / "perfiles/Beto");
  std::filesystem::create_directories(root / "perfiles/ana");
  std::filesystem::create_directories(root / "perfiles/.oculto");
  root.write("perfiles/archivo", "x");
  EXPECT_EQ(data::listProfiles(root.path()), (std::vector<std::string>{"principal", "ana", "Beto"}));
}

// A class looks for its names as they read them: accented capitals among their
// letter, ñ after n, and case aside.
TEST(Profiles, AreListedAsASpanishReaderLooksForThem) {
  TempDir root;
  for (const char* name : {"Óscar", "Nora", "Ñandú", "olga", "Ángel", "Beto", "Íñigo", "Ivan", "Úrsula", "Zoe"}) {
    std::filesystem::create_directories(root / "perfiles" / name);
  }
  EXPECT_EQ(data::listProfiles(root.path()),
            (std::vector<std::string>{"Ángel", "Beto", "Íñigo", "Ivan", "Nora", "Ñandú", "olga", "Óscar", "Úrsula",
                                      "Zoe"}));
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
