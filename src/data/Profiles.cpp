#include "data/Profiles.h"

#include <algorithm>
#include <cstdint>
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

}  // namespace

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

std::string profileNameProblem(std::string_view name) {
  if (name.empty()) return "el nombre del perfil está vacío";
  if (name.size() > kMaxProfileNameBytes) {
    return "el nombre del perfil es demasiado largo (como mucho " + std::to_string(kMaxProfileNameBytes) +
           " letras)";
  }
  if (!csv::isValidUtf8(name)) return "el nombre del perfil no es texto UTF-8 válido";
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\') return "el nombre del perfil no puede tener «/» ni «\\»";
    if (b < 0x20 || b == 0x7F) return "el nombre del perfil no puede tener caracteres de control";
  }
  if (name.find("..") != std::string_view::npos) return "el nombre del perfil no puede tener «..»";
  if (name.front() == '.' || name.front() == '-') return "el nombre del perfil no puede empezar por «.» ni «-»";
  if (name.front() == ' ' || name.back() == ' ') return "el nombre del perfil no puede empezar ni terminar en espacio";
  return {};
}

fs::path profileFolder(const fs::path& root, std::string_view name) {
  if (name == kMainProfile) return root;
  return root / kProfilesFolder / fs::path(std::string(name));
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
  for (fs::directory_iterator it(root / kProfilesFolder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // A folder that no valid name could have made is not a profile of ours.
    if (it->is_directory(ec) && profileNameProblem(name).empty() && name != kMainProfile) {
      others.push_back(name);
    }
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
