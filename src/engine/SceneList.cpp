/*
 * Reads and checks the index that names the scenes, shared colours and shared templates.
 * SceneList::read turns down unknown keys first, then fills the three parts through one helper
 * each. A problem ends the read with a SceneError holding the JSON path, so no half-read list
 * comes back. Lookups afterwards rely on what was checked here, above all the ending of the file
 * names.
 */
#include "engine/SceneList.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/SceneLoader.h"
#include "engine/ScriptRegistry.h"

namespace mesarion::engine {

using nlohmann::json;

namespace {

// readFiles demands this ending and indexOf cuts it off, so the two must agree.
constexpr std::string_view kSceneExtension = ".json";

// A new key of the index must be added here too, or read turns the file down. "comment" is
// accepted and not used.
const char* const kIndexKeys[] = {"scenes", "colors", "templates", "comment"};

std::vector<std::string> readFiles(const json& index, const std::string& file) {
  const auto scenes = index.find("scenes");
  // The list is required and may not be empty, unlike colours and templates, which may be left
  // out.
  if (scenes == index.end() || !scenes->is_array() || scenes->empty()) {
    throw SceneError(file, "/scenes: expected a non-empty list of scene file names");
  }
  std::vector<std::string> files;
  for (std::size_t i = 0; i < scenes->size(); ++i) {
    const json& name = (*scenes)[i];
    const std::string at = "/scenes/" + std::to_string(i);
    // The type is tested first, because get on another type would throw a json exception without
    // the path. A slash is turned down, so subfolders cannot be named.
    if (!name.is_string() || name.get<std::string>().empty() ||
        name.get<std::string>().find('/') != std::string::npos) {
      throw SceneError(file, at + ": expected a file name in the scenes folder");
    }
    const auto& text = name.get_ref<const std::string&>();
    // The bare name ".json" is turned down too, as it would leave a scene with an empty name.
    if (!text.ends_with(kSceneExtension) || text.size() == kSceneExtension.size()) {
      throw SceneError(file, at + ": a scene file's name ends in .json");
    }
    // Scenes are named by file, so one file listed twice would have two indices for one name.
    if (std::find(files.begin(), files.end(), text) != files.end()) {
      throw SceneError(file, at + ": '" + text + "' is listed twice");
    }
    files.push_back(text);
  }
  return files;
}

std::map<std::string, Color, std::less<>> readColours(const json& index, const std::string& file) {
  std::map<std::string, Color, std::less<>> colours;
  const auto found = index.find("colors");
  if (found == index.end()) return colours;
  if (!found->is_object()) throw SceneError(file, "/colors: expected an object of named colours");
  for (const auto& [name, value] : found->items()) {
    try {
      // colourFromArray knows nothing of the file, so its FieldError is caught here and given the
      // file and the path.
      colours.emplace(name, colourFromArray(value));
    } catch (const FieldError& e) {
      throw SceneError(file, "/colors/" + name + ": " + e.what());
    }
  }
  return colours;
}

json readTemplates(const json& index, const std::string& file) {
  const auto found = index.find("templates");
  if (found == index.end()) return json::object();
  if (!found->is_object()) throw SceneError(file, "/templates: expected an object of templates");
  for (const auto& [name, description] : found->items()) {
    // Checked one level deep; the contents are checked when an object is built from the template.
    if (!description.is_object()) throw SceneError(file, "/templates/" + name + ": a template must be an object");
  }
  return *found;
}

}  // namespace

Color colourFromArray(const json& j) {
  if (!j.is_array() || j.size() < 3 || j.size() > 4) throw FieldError("expected [r, g, b] or [r, g, b, a]");
  // Filled with 255 so that three channels give an opaque colour: [255, 128, 0] becomes 255, 128,
  // 0, 255.
  std::uint8_t c[4] = {255, 255, 255, 255};
  for (std::size_t i = 0; i < j.size(); ++i) {
    // Non-negative JSON integers are unsigned; reading one as int would wrap 256 and more.
    if (!j[i].is_number_unsigned() || j[i].get<std::uint64_t>() > 255) {
      throw FieldError("colour channels are whole numbers 0 to 255");
    }
    c[i] = static_cast<std::uint8_t>(j[i].get<std::uint64_t>());
  }
  return {c[0], c[1], c[2], c[3]};
}

SceneList SceneList::read(const std::string& file) {
  const json index = SceneLoader::readJsonFile(file);
  if (!index.is_object()) throw SceneError(file, "/: expected an object with \"scenes\"");
  // Done before the parts are read, so a misspelt "colors" is reported rather than taken as
  // absent.
  for (const auto& [key, v] : index.items()) {
    if (std::find(std::begin(kIndexKeys), std::end(kIndexKeys), key) == std::end(kIndexKeys)) {
      throw SceneError(file, "/" + key + ": unknown key");
    }
  }
  SceneList list;
  list.files = readFiles(index, file);
  list.colours = readColours(index, file);
  list.templates = readTemplates(index, file);
  return list;
}

std::optional<int> SceneList::indexOf(std::string_view name) const {
  for (std::size_t i = 0; i < files.size(); ++i) {
    // "mapa.json" has 9 characters, less 5 leaves "mapa". The subtraction cannot wrap for files
    // from read, since they are longer than the ending.
    const std::string_view stem = std::string_view(files[i]).substr(0, files[i].size() - kSceneExtension.size());
    if (stem == name) return static_cast<int>(i);
  }
  return std::nullopt;
}

}  // namespace mesarion::engine
