#include "data/Profiles.h"

#include <algorithm>
#include <cstdint>

#include "data/Csv.h"
#include "engine/Settings.h"

namespace mesarion::data {

namespace fs = std::filesystem;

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
  auto folded = [](const std::string& s) {
    std::string out = s;
    for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return out;
  };
  std::sort(others.begin(), others.end(), [&](const std::string& a, const std::string& b) {
    const std::string fa = folded(a);
    const std::string fb = folded(b);
    return fa != fb ? fa < fb : a < b;
  });
  names.insert(names.end(), others.begin(), others.end());
  return names;
}

std::size_t defaultPicture(std::string_view name, std::size_t count) {
  if (count == 0) return 0;
  // FNV-1a: the same number for the same name on every machine and build.
  std::uint32_t hash = 2166136261U;
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619U;
  }
  return hash % count;
}

}  // namespace mesarion::data
