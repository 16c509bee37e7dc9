#include "data/Profiles.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "data/Csv.h"
#include "store/Settings.h"

namespace mesarion::data {

namespace fs = std::filesystem;

namespace {

// The letter an accented letter is looked for under, from the second byte of its
// UTF-8 (C3 xx, lower case); 0 when it is no such letter.
char plainLetter(unsigned char b) {
  if (b >= 0xA0 && b <= 0xA5) return 'a';
  if (b >= 0xA8 && b <= 0xAB) return 'e';
  if (b >= 0xAC && b <= 0xAF) return 'i';
  if (b >= 0xB2 && b <= 0xB6) return 'o';
  if (b >= 0xB9 && b <= 0xBC) return 'u';
  if (b == 0xA7) return 'c';
  return 0;
}

// The code points of UTF-8 text; nothing when it is not UTF-8 (surrogates and
// overlong forms included).
std::optional<std::vector<std::int32_t>> codePoints(std::string_view text) {
  std::vector<std::int32_t> points;
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  std::size_t at = 0;
  while (at < text.size()) {
    utf8proc_int32_t point = -1;
    const utf8proc_ssize_t used = utf8proc_iterate(bytes + at, static_cast<utf8proc_ssize_t>(text.size() - at), &point);
    if (used <= 0 || point < 0) return std::nullopt;
    points.push_back(point);
    at += static_cast<std::size_t>(used);
  }
  return points;
}

// Drawn as nothing, or changing how what is around it is drawn (a right-to-left
// override shows the name backwards): two names that look the same would be two children.
bool isInvisible(std::int32_t point) {
  switch (utf8proc_category(point)) {
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP: return true;
    // A no-break or an ideographic space looks like the ordinary one.
    case UTF8PROC_CATEGORY_ZS: return point != ' ';
    default: return utf8proc_get_property(point)->ignorable != 0;
  }
}

// No character anyone can type to find the name again: unassigned, private use,
// surrogates and the code points Unicode keeps as non-characters.
bool isNoCharacter(std::int32_t point) {
  constexpr std::int32_t kFirstArabicNonCharacter = 0xFDD0;
  constexpr std::int32_t kLastArabicNonCharacter = 0xFDEF;
  // U+FFFE and U+FFFF of every plane.
  constexpr std::int32_t kPlaneEndNonCharacters = 0xFFFE;
  if (point >= kFirstArabicNonCharacter && point <= kLastArabicNonCharacter) return true;
  if ((point & kPlaneEndNonCharacters) == kPlaneEndNonCharacters) return true;
  const utf8proc_category_t category = utf8proc_category(point);
  return category == UTF8PROC_CATEGORY_CN || category == UTF8PROC_CATEGORY_CO || category == UTF8PROC_CATEGORY_CS;
}

// The game's font draws no emoji: every one would be the same empty box, and two
// children with emoji names would look the same.
bool isEmoji(std::int32_t point) {
  constexpr std::int32_t kFirstSkinTone = 0x1F3FB;
  constexpr std::int32_t kLastSkinTone = 0x1F3FF;
  if (point >= kFirstSkinTone && point <= kLastSkinTone) return true;
  switch (utf8proc_get_property(point)->boundclass) {
    case UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC:
    case UTF8PROC_BOUNDCLASS_E_ZWG:
    case UTF8PROC_BOUNDCLASS_REGIONAL_INDICATOR:
    case UTF8PROC_BOUNDCLASS_E_BASE:
    case UTF8PROC_BOUNDCLASS_E_MODIFIER:
    case UTF8PROC_BOUNDCLASS_E_BASE_GAZ:
    case UTF8PROC_BOUNDCLASS_GLUE_AFTER_ZWJ: return true;
    default: return false;
  }
}

bool isMark(std::int32_t point) {
  const utf8proc_category_t category = utf8proc_category(point);
  return category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_MC || category == UTF8PROC_CATEGORY_ME;
}

}  // namespace

std::string profileName(std::string_view name) {
  if (name.empty()) return {};
  utf8proc_uint8_t* composed = nullptr;
  const utf8proc_ssize_t size =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(name.data()), static_cast<utf8proc_ssize_t>(name.size()),
                   &composed, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  if (size < 0 || composed == nullptr) {
    std::free(composed);
    return std::string(name);
  }
  std::string result(reinterpret_cast<const char*>(composed), static_cast<std::size_t>(size));
  std::free(composed);
  return result;
}

std::size_t profileNameLetters(std::string_view name) {
  const auto points = codePoints(profileName(name));
  if (!points) return name.size();
  std::size_t letters = 0;
  utf8proc_int32_t state = 0;
  for (std::size_t i = 0; i < points->size(); ++i) {
    if (i == 0 || utf8proc_grapheme_break_stateful((*points)[i - 1], (*points)[i], &state)) ++letters;
  }
  return letters;
}

std::string alphabeticalKey(std::string_view name) {
  std::string key;
  key.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto b = static_cast<unsigned char>(name[i]);
    if (b >= 'A' && b <= 'Z') {
      key += static_cast<char>(b - 'A' + 'a');
      continue;
    }
    if (b == 0xC3 && i + 1 < name.size()) {
      auto next = static_cast<unsigned char>(name[i + 1]);
      // Upper case letters sit 0x20 below their lower case ones (but for ×).
      if (next >= 0x80 && next <= 0x9E && next != 0x97) next = static_cast<unsigned char>(next + 0x20);
      if (const char plain = plainLetter(next); plain != 0) {
        key += plain;
        ++i;
        continue;
      }
      if (next == 0xB1) {
        // ñ comes after every n and before o.
        key += "n\x7f";
        ++i;
        continue;
      }
    }
    key += static_cast<char>(b);
  }
  return key;
}

std::string profileNameProblem(std::string_view typed) {
  if (typed.empty()) return "el nombre del perfil está vacío";
  if (!codePoints(typed)) return "el nombre del perfil no es texto UTF-8 válido";
  const std::string name = profileName(typed);
  const auto points = codePoints(name);
  if (!points) return "el nombre del perfil no es texto UTF-8 válido";
  if (profileNameLetters(name) > kMaxProfileNameLetters || name.size() > kMaxProfileNameBytes) {
    return "el nombre del perfil es demasiado largo (como mucho " + std::to_string(kMaxProfileNameLetters) + " letras)";
  }
  for (const std::int32_t point : *points) {
    if (point == '/' || point == '\\') return "el nombre del perfil no puede tener «/» ni «\\»";
    if (isInvisible(point)) return "el nombre del perfil no puede tener caracteres invisibles ni de control";
    if (isNoCharacter(point)) return "el nombre del perfil tiene un carácter que no es una letra";
    if (isEmoji(point)) return "el nombre del perfil no puede tener emojis";
  }
  if (name.find("..") != std::string::npos) return "el nombre del perfil no puede tener «..»";
  if (name.front() == '.' || name.front() == '-') return "el nombre del perfil no puede empezar por «.» ni «-»";
  if (isMark(points->front())) return "el nombre del perfil no puede empezar por un acento";
  if (name.front() == ' ' || name.back() == ' ') return "el nombre del perfil no puede empezar ni terminar en espacio";
  return {};
}

fs::path profileFolder(const fs::path& root, std::string_view name) {
  const std::string composed = profileName(name);
  if (composed == kMainProfile) return root;
  const fs::path folders = root / kProfilesFolder;
  const fs::path exact = folders / fs::path(composed);
  std::error_code ec;
  if (fs::exists(exact, ec)) return exact;
  for (fs::directory_iterator it(folders, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string other = it->path().filename().string();
    std::error_code kind;
    if (other != composed && profileName(other) == composed && it->is_directory(kind)) return it->path();
  }
  return exact;
}

std::vector<std::string> listProfiles(const fs::path& root) {
  std::vector<std::string> names;
  std::error_code ec;
  // The game makes a profile's settings when it plays it; the main database alone is
  // also made by the teacher's import, as the source of new profiles' questions.
  if (fs::exists(root / engine::Settings::kFileName, ec)) {
    names.emplace_back(kMainProfile);
  }
  std::vector<std::string> others;
  std::set<std::string> seen;
  for (fs::directory_iterator it(root / kProfilesFolder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string folder = it->path().filename().string();
    // A folder that no valid name could have made is not a profile of ours.
    std::error_code kind;
    if (!it->is_directory(kind) || !profileNameProblem(folder).empty()) continue;
    // Two forms of one name are one child (profileFolder picks the folder).
    const std::string name = profileName(folder);
    if (name != kMainProfile && seen.insert(name).second) others.push_back(name);
  }
  // Children look for their name alphabetically, not in byte order ("ana" before "Beto").
  auto folded = [](const std::string& s) { return alphabeticalKey(s); };
  std::sort(others.begin(), others.end(), [&](const std::string& a, const std::string& b) {
    const std::string fa = folded(a);
    const std::string fb = folded(b);
    return fa != fb ? fa < fb : a < b;
  });
  names.insert(names.end(), others.begin(), others.end());
  return names;
}

std::vector<std::int32_t> pictureNumbers(const std::vector<std::optional<std::int32_t>>& stored) {
  std::vector<std::int32_t> numbers(stored.size(), -1);
  std::set<std::int32_t> taken;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (stored[i] && *stored[i] >= 0 && taken.insert(*stored[i]).second) numbers[i] = *stored[i];
  }
  std::int32_t next = 0;
  for (std::int32_t& n : numbers) {
    if (n >= 0) continue;
    while (taken.count(next) != 0) ++next;
    n = next;
    taken.insert(next);
  }
  return numbers;
}

}  // namespace mesarion::data
