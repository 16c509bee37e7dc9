#include "speech/VoiceCatalog.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace mesarion::speech {

namespace {

// Lower case, "_" as "-", no surrounding blanks: "es_MX " and "es-mx" are one culture.
std::string normaliseTag(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  std::string out = text.substr(first, last - first + 1);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '_') c = '-';
  }
  return out;
}

// Lower case, "_" as " ", for loose name matching ("Spanish_(Spain)" is "spanish (spain)").
std::string normaliseName(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '_') c = ' ';
  }
  return out;
}

bool startsWithPart(const std::string& tag, const std::string& prefix) {
  return tag.size() > prefix.size() && tag.compare(0, prefix.size(), prefix) == 0 && tag[prefix.size()] == '-';
}

bool hasPart(const std::string& tag, const std::string& part) {
  std::size_t start = 0;
  while (start <= tag.size()) {
    // The last part has no dash after it, so npos is cut down to the tag's size. For "es-mx" the
    // parts are 0 to 2 and 3 to 5; then start is 6 and the loop ends.
    const auto end = std::min(tag.find('-', start), tag.size());
    if (tag.compare(start, end - start, part) == 0) return true;
    start = end + 1;
  }
  return false;
}

// How well a language tag answers a culture: 0 is best, -1 is no match.
int matchClass(const std::string& tag, const std::string& culture, bool fuzzy) {
  if (tag == culture) return 0;
  if (!fuzzy) return -1;
  if (startsWithPart(tag, culture)) return 1;
  if (culture.find('-') == std::string::npos && hasPart(tag, culture)) return 2;
  if (startsWithPart(culture, tag)) return 3;
  return -1;
}

}  // namespace

VoiceCatalog::VoiceCatalog(std::vector<CatalogVoice> voices) : voices_(std::move(voices)) {}

VoiceCatalog VoiceCatalog::typicalSpanish() {
  return VoiceCatalog({
      {{"Spanish (Spain)", "roa/es", "es"}, {{5, "es"}}},
      {{"Spanish (Latin America)", "roa/es-419", "es-419"}, {{5, "es-419"}, {6, "es-mx"}, {6, "es"}}},
  });
}

std::vector<Voice> VoiceCatalog::matchCulture(const std::string& culture, bool fuzzy) const {
  const std::string wanted = normaliseTag(culture);
  if (wanted.empty()) return {};
  struct Ranked {
    int matchClass;
    int priority;
    std::size_t order;
  };
  std::vector<Ranked> ranked;
  for (std::size_t i = 0; i < voices_.size(); ++i) {
    Ranked best{std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), i};
    for (const auto& language : voices_[i].languages) {
      const int c = matchClass(normaliseTag(language.tag), wanted, fuzzy);
      if (c < 0) continue;
      // The class outweighs the priority: for a fuzzy "es", a voice with "es-419" at 5 and "es" at
      // 6 is graded class 0, priority 6, by its exact tag.
      if (c < best.matchClass || (c == best.matchClass && language.priority < best.priority)) {
        best.matchClass = c;
        best.priority = language.priority;
      }
    }
    if (best.matchClass != std::numeric_limits<int>::max()) ranked.push_back(best);
  }
  std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    if (a.matchClass != b.matchClass) return a.matchClass < b.matchClass;
    if (a.priority != b.priority) return a.priority < b.priority;
    // Catalog order settles full ties, since std::sort alone does not keep equal elements in
    // place.
    return a.order < b.order;
  });
  std::vector<Voice> out;
  out.reserve(ranked.size());
  for (const auto& r : ranked) out.push_back(voices_[r.order].voice);
  return out;
}

std::optional<Voice> VoiceCatalog::forCulture(const std::string& culture, int index, const std::string& fallbackCulture,
                                              bool fuzzy) const {
  if (index < 0) return std::nullopt;
  const auto at = static_cast<std::size_t>(index);
  for (const std::string* wanted : {&culture, &fallbackCulture}) {
    const auto found = matchCulture(*wanted, fuzzy);
    if (at < found.size()) return found[at];
  }
  return std::nullopt;
}

std::optional<Voice> VoiceCatalog::forName(const std::string& name, bool exact) const {
  const std::string wanted = normaliseName(name);
  if (wanted.find_first_not_of(' ') == std::string::npos) return std::nullopt;
  for (const auto& entry : voices_) {
    const std::string voiceName = normaliseName(entry.voice.name);
    const std::string identifier = normaliseName(entry.voice.identifier);
    const bool matches =
        exact ? voiceName == wanted || identifier == wanted
              : voiceName.find(wanted) != std::string::npos || identifier.find(wanted) != std::string::npos;
    if (matches) return entry.voice;
  }
  return std::nullopt;
}

std::optional<Voice> VoiceCatalog::find(const Voice& voice) const {
  for (const auto& entry : voices_) {
    if (entry.voice.identifier == voice.identifier) return entry.voice;
  }
  return std::nullopt;
}

}  // namespace mesarion::speech
