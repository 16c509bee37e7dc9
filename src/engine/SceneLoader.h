// Builds objects from a scene file's JSON: widgets, colliders, scripts with
// their fields, and button bindings. Every problem is a SceneError naming the
// file and the JSON path. Main thread only.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace mesarion::engine {

class SceneObject;
class Scene;
class Script;
class Button;
class FieldContext;
struct LoadUnit;

// The file of a picture in assets/art: NAME.svg, else NAME.png; nothing when there is
// none or the name would leave the folder.
std::optional<std::filesystem::path> pictureFile(const std::filesystem::path& assets, const std::string& name);
inline bool pictureFileExists(const std::filesystem::path& assets, const std::string& name) {
  return pictureFile(assets, name).has_value();
}

class SceneLoader {
 public:
  SceneLoader(Scene& scene, std::string file);

  // Fills the scene from a whole scene document.
  void loadDocument(const nlohmann::json& document);
  // Builds one template instance under `parent`; the new scripts are appended to `made`.
  SceneObject& instantiate(const nlohmann::json& description, const std::string& jsonPath, SceneObject& parent,
                           std::vector<Script*>& made);

  // Reads and parses a file; throws SceneError naming it.
  static nlohmann::json readJsonFile(const std::string& path);

  // What a load handed to each script field and each button, so two loads can be
  // compared; the values are the JSON texts the setters were given.
  struct Record {
    struct Field {
      const Script* script;
      std::string name;
      std::string value;
    };
    struct Binding {
      const Button* button;
      const SceneObject* target;
      std::string script;
      std::string method;
    };
    std::vector<Field> fields;
    std::vector<Binding> bindings;
  };
  void recordInto(Record* record) { record_ = record; }

 private:
  std::unique_ptr<SceneObject> build(const nlohmann::json& j, const std::string& path, LoadUnit& unit);
  void addScript(const nlohmann::json& s, const std::string& path, SceneObject& o, LoadUnit& unit);
  void addScriptsAndChildren(const nlohmann::json& j, const std::string& path, SceneObject& o, LoadUnit& unit);
  nlohmann::json withTemplate(const nlohmann::json& j, const std::string& path, int depth = 0) const;
  nlohmann::json withTemplatesThroughout(const nlohmann::json& j, const std::string& path, int depth = 0) const;
  void mergeInto(nlohmann::json& base, const nlohmann::json& over, const std::string& path) const;
  void mergeItems(nlohmann::json& list, const nlohmann::json& over, const char* itemKey, const std::string& path) const;
  const nlohmann::json* findTemplate(const std::string& name) const;
  void buildRoots(const nlohmann::json& objects, LoadUnit& unit);
  void includePart(const nlohmann::json& name, const std::string& path, std::vector<nlohmann::json>& parts,
                   LoadUnit& unit);
  void resolve(LoadUnit& unit);
  void bindClick(Button* button, const nlohmann::json& binding, const std::string& path, FieldContext& ctx);
  [[noreturn]] void fail(const std::string& path, const std::string& what) const;

  Scene& scene_;
  std::string file_;
  Record* record_ = nullptr;
  // The "templates" of the file being loaded, for objects that "use" one.
  const nlohmann::json* templates_ = nullptr;
  mutable std::size_t uses_ = 0;
};

}  // namespace mesarion::engine
