#include "speech/VoiceCatalog.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace mesarion::speech {
namespace {

// Shaped like espeak-ng's own list: several languages per voice, lower priority better.
VoiceCatalog sampleCatalog() {
  // Each entry is a voice (name, identifier, language) and its tags with their priorities. "es"
  // has priority 5 for Spain and 6 for Latin America, which fixes their order. "en" has 2 for
  // Great Britain and 3 for America, although America is listed first, so priority can be told
  // from position.
  return VoiceCatalog({
      {{"Spanish (Spain)", "roa/es", "es"}, {{5, "es"}}},
      {{"Spanish (Latin America)", "roa/es-419", "es-419"}, {{5, "es-419"}, {6, "es-mx"}, {6, "es"}}},
      {{"English (America)", "gmw/en-US", "en-us"}, {{2, "en-us"}, {3, "en"}}},
      {{"English (Great Britain)", "gmw/en", "en-gb"}, {{2, "en-gb"}, {2, "en"}}},
      {{"Catalan", "roa/ca", "ca"}, {{5, "ca"}}},
      {{"Portuguese (Brazil)", "roa/pt-BR", "pt-br"}, {{5, "pt-br"}, {6, "pt"}}},
      {{"French (Belgium)", "roa/fr-BE", "fr-be"}, {{5, "fr-be"}}},
  });
}

// The index counts from 0 through the matching voices, best first. The fallback is a second
// culture, tried when the first finds nothing. With fuzzy set, a match on part of a tag is enough.
struct CultureCase {
  const char* name;
  std::string culture;
  int index;
  std::string fallback;
  bool fuzzy;
  std::string expected;  // identifier, or "" for no voice
};

// Test names stay readable in the test list.
void PrintTo(const CultureCase& c, std::ostream* os) { *os << c.name; }

class ForCulture : public ::testing::TestWithParam<CultureCase> {};

TEST_P(ForCulture, PicksTheExpectedVoice) {
  const auto& c = GetParam();
  const auto voice = sampleCatalog().forCulture(c.culture, c.index, c.fallback, c.fuzzy);
  EXPECT_EQ(voice ? voice->identifier : "", c.expected)
      << "culture '" << c.culture << "' index " << c.index << " fallback '" << c.fallback << "' fuzzy " << c.fuzzy;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ForCulture,
    ::testing::Values(CultureCase{"LanguageFindsItsBestVoice", "es", 0, "", true, "roa/es"},
                      CultureCase{"IndexWalksDownThePreference", "es", 1, "", true, "roa/es-419"},
                      CultureCase{"IndexPastTheEndFindsNone", "es", 2, "", true, ""},
                      CultureCase{"NegativeIndexFindsNone", "es", -1, "", true, ""},
                      CultureCase{"CaseAndBlanksDoNotMatter", " ES ", 0, "", false, "roa/es"},
                      CultureCase{"ExactRegionTag", "es-MX", 0, "", false, "roa/es-419"},
                      CultureCase{"UnderscoreIsADash", "es_mx", 0, "", false, "roa/es-419"},
                      CultureCase{"FuzzyRegionAloneFindsItsLanguage", "mx", 0, "", true, "roa/es-419"},
                      CultureCase{"ExactRegionAloneFindsNone", "mx", 0, "", false, ""},
                      CultureCase{"FuzzyNumericRegion", "419", 0, "", true, "roa/es-419"},
                      CultureCase{"FuzzyLongerCultureFallsBackToItsLanguage", "es-ES", 0, "", true, "roa/es"},
                      CultureCase{"ExactLongerCultureFindsNone", "es-ES", 0, "", false, ""},
                      CultureCase{"PriorityDecidesAmongEqualMatches", "en", 0, "", true, "gmw/en"},
                      CultureCase{"NextPriority", "en", 1, "", true, "gmw/en-US"},
                      CultureCase{"LanguageListedLaterStillMatchesExactly", "pt", 0, "", false, "roa/pt-BR"},
                      CultureCase{"FuzzyLanguageTakesALongerTag", "fr", 0, "", true, "roa/fr-BE"},
                      CultureCase{"ExactLanguageRefusesALongerTag", "fr", 0, "", false, ""},
                      CultureCase{"FallbackWhenTheCultureHasNone", "de", 0, "es", true, "roa/es"},
                      CultureCase{"FallbackFollowsTheSameRules", "de", 0, "mx", false, ""},
                      CultureCase{"NoFallbackFindsNone", "de", 0, "", true, ""},
                      CultureCase{"EmptyCultureFindsNone", "", 0, "", true, ""},
                      CultureCase{"PartOfAPartIsNoMatch", "s", 0, "", true, ""}),
    [](const auto& p) { return std::string(p.param.name); });

// With exact set, the query must equal a whole name or identifier; otherwise being contained in a
// name is enough.
struct NameCase {
  const char* name;
  std::string query;
  bool exact;
  std::string expected;
};

// Test names stay readable in the test list.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class ForName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ForName, PicksTheExpectedVoice) {
  const auto& c = GetParam();
  const auto voice = sampleCatalog().forName(c.query, c.exact);
  EXPECT_EQ(voice ? voice->identifier : "", c.expected) << "name '" << c.query << "' exact " << c.exact;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ForName,
    ::testing::Values(NameCase{"ExactName", "Spanish (Spain)", true, "roa/es"},
                      NameCase{"ExactIgnoresCase", "spanish (latin america)", true, "roa/es-419"},
                      NameCase{"ExactTakesUnderscoresForBlanks", "Spanish_(Spain)", true, "roa/es"},
                      NameCase{"ExactIdentifier", "roa/ca", true, "roa/ca"},
                      NameCase{"ExactNeedsTheWholeName", "Spanish", true, ""},
                      NameCase{"LooseTakesTheFirstContaining", "spanish", false, "roa/es"},
                      NameCase{"LooseMatchesInside", "latin", false, "roa/es-419"},
                      NameCase{"MissingDesktopVoice", "Microsoft Sabina Desktop", false, ""},
                      NameCase{"EmptyFindsNone", "", false, ""}, NameCase{"BlankFindsNone", "   ", false, ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(VoiceCatalog, FindsItsOwnEntryByIdentifierOnly) {
  const auto catalog = sampleCatalog();
  // Name and language match no entry here, so only the identifier can lead to the voice, and the
  // name checked below comes from the catalogue and not from the argument.
  const auto found = catalog.find(Voice{"whatever", "roa/es-419", "xx"});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, "Spanish (Latin America)");
  // The reverse case: name and language are those of a listed voice, but the identifier is
  // unknown.
  EXPECT_FALSE(catalog.find(Voice{"Spanish (Spain)", "mb/mb-es1", "es"}));
}

TEST(VoiceCatalog, EmptyCatalogFindsNothing) {
  const VoiceCatalog none;
  EXPECT_FALSE(none.forCulture("es", 0, "es", true));
  EXPECT_FALSE(none.forName("Spanish", false));
}

}  // namespace
}  // namespace mesarion::speech
