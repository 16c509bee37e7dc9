/*
 * Checks the way from a profile name to its folder and from a data folder back to the list of
 * names. profileNameProblem answers with a text that is empty for a good name. The listing test
 * grows one temporary folder step by step, so the order of its writes matters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "data/Profiles.h"
#include "support/DataFiles.h"
#include "support/TempDir.h"

namespace mesarion::testing {
namespace {

struct NameCase {
  const char* name;
  // A std::string, because the Nul case holds a zero byte that a C string would end at, leaving
  // just "a".
  std::string profile;
  bool accepted;
};

class ProfileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ProfileName, IsAcceptedOnlyWhenItIsOneSafeFolderName) {
  const std::string problem = data::profileNameProblem(GetParam().profile);
  EXPECT_EQ(problem.empty(), GetParam().accepted) << GetParam().profile << ": " << problem;
}

// The limit counts bytes: kMaxProfileNameBytes letters pass and one more fails. "Espa\xF1" "a" is
// split in two because the hex escape would otherwise take the following a as a digit.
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

}  // namespace
}  // namespace mesarion::testing
