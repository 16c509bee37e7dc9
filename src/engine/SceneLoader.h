// Builds objects from a scene file's JSON: widgets, colliders, scripts with
// their fields, and button bindings. Every problem is a SceneError naming the
// file and the JSON path. Main thread only.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace mesarion::engine {

class GameObject;
class Scene;
class Script;

// Whether assets/art holds a picture of that name (.svg or .png).
bool pictureFileExists(const std::filesystem::path& assets, const std::string& name);

class SceneLoader {
 public:
  SceneLoader(Scene& scene, std::string file);

  // Fills the scene from a whole scene document.
  void loadDocument(const nlohmann::json& document);
  // Builds one template instance under `parent`; the new scripts are appended to `made`.
  GameObject& instantiate(const nlohmann::json& description, const std::string& jsonPath,
                          GameObject& parent, std::vector<Script*>& made);

  // Reads and parses a file; throws SceneError naming it.
  static nlohmann::json readJsonFile(const std::string& path);

 private:
  struct Unit;
  std::unique_ptr<GameObject> build(const nlohmann::json& j, const std::string& path, Unit& unit);
  void resolve(Unit& unit);
  [[noreturn]] void fail(const std::string& path, const std::string& what) const;

  Scene& scene_;
  std::string file_;
};

}  // namespace mesarion::engine
