// The voices installed here and the rules that pick one for a culture or a name.
// A value: built once, then only read, so any thread may query it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "speech/Voice.h"

namespace mesarion::speech {

// A language a voice speaks; a lower priority number means the voice suits it better.
struct VoiceLanguage {
  int priority = 5;
  std::string tag;  // "es", "es-419", "es-mx"
};

struct CatalogVoice {
  Voice voice;
  std::vector<VoiceLanguage> languages;
};

class VoiceCatalog {
 public:
  VoiceCatalog() = default;
  explicit VoiceCatalog(std::vector<CatalogVoice> voices);

  // The two Spanish voices of espeak-ng, for speakers that stand in for it.
  static VoiceCatalog typicalSpanish();

  // The index-th voice for `culture`, else for `fallbackCulture`, else none.
  // Culture texts match language tags without regard to case or "_"/"-". Exact
  // matching needs the whole tag ("es" finds "es" only); fuzzy matching also takes a
  // longer tag ("es" finds "es-419"), a tag one of whose parts is the culture ("mx"
  // finds "es-mx") and a shorter tag the culture begins with ("es-ar" finds "es"),
  // in that order of preference, the voice's own priority deciding within each.
  std::optional<Voice> forCulture(const std::string& culture, int index, const std::string& fallbackCulture,
                                  bool fuzzy) const;

  // Exact: the name or the identifier equals `name`; otherwise it contains `name`.
  // Both ignore case and "_" versus " ". An empty name finds none.
  std::optional<Voice> forName(const std::string& name, bool exact) const;

  // The catalog's own entry for a voice, matched by identifier.
  std::optional<Voice> find(const Voice& voice) const;

  const std::vector<CatalogVoice>& voices() const { return voices_; }
  bool empty() const { return voices_.empty(); }

 private:
  std::vector<Voice> matchCulture(const std::string& culture, bool fuzzy) const;

  std::vector<CatalogVoice> voices_;
};

}  // namespace mesarion::speech
