#include "engine/SceneLoader.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/AudioSource.h"
#include "engine/Collider.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/GridLayout.h"
#include "engine/Scene.h"
#include "engine/SceneList.h"
#include "engine/ScriptRegistry.h"
#include "engine/Widgets.h"

namespace mesarion::engine {

using nlohmann::json;

namespace {

// Keys of a scene file's top level; loadDocument turns down others, so a new one must be added
// here.
const std::set<std::string, std::less<>> kDocumentKeys = {"name", "objects", "templates", "include", "comment"};

// Real scenes nest about ten levels. Building objects and copying templates recurse
// once a level, so a damaged file thousands of levels deep would overflow the stack.
constexpr std::size_t kMaxNesting = 64;
// Far more template uses than any scene makes.
constexpr std::size_t kMaxUses = 5000;

// Measured without recursion, for the same reason.
bool nestedTooDeep(const nlohmann::json& document) {
  // Each entry carries its depth, the document itself being 1. A container at depth 64 passes and
  // one at 65 fails; plain values do not count.
  std::vector<std::pair<const nlohmann::json*, std::size_t>> stack{{&document, 1}};
  while (!stack.empty()) {
    const auto [j, depth] = stack.back();
    stack.pop_back();
    if (!j->is_structured()) continue;
    if (depth > kMaxNesting) return true;
    for (const auto& child : *j) stack.emplace_back(&child, depth + 1);
  }
  return false;
}

}  // namespace

// Fields and bindings wait until every object of the file exists, so references
// may point forwards.
struct LoadUnit {
  // A script field still to be set. The setter belongs to the script type, and value points into
  // the document or into merged.
  struct PendingField {
    Script* script;
    std::string name;
    const FieldSetter* setter;
    const json* value;
    std::string path;
  };
  struct PendingClick {
    Button* button;
    const json* binding;
    std::string path;
  };
  std::vector<SceneObject*> roots;
  std::vector<PendingField> fields;
  std::vector<PendingClick> clicks;
  // In the order the scripts were added; instantiate hands it on as the order of their prepare and
  // start.
  std::vector<Script*> scripts;
  // Objects written as a template plus overrides, merged; fields point into them.
  std::deque<json> merged;
};

namespace {

class UnitContext final : public FieldContext {
 public:
  UnitContext(Scene& scene, const std::vector<SceneObject*>& roots) : scene_(scene), roots_(roots) {}

  // The object that "./" paths start from: the one whose field or button is being set up.
  void startFrom(SceneObject& base) {
    base_ = &base;
    relative_.clear();
  }

  SceneObject* resolveObject(const std::string& path) override {
    if (path.starts_with(kRelative)) return resolveRelative(path);
    const auto slash = path.find('/');
    const std::string first = path.substr(0, slash);
    // The unit's own roots are searched before the scene. In a template instance, a path starting
    // with the template's name so finds this copy, not an earlier object of the same name.
    for (SceneObject* root : roots_) {
      if (root->name() != first) continue;
      if (slash == std::string::npos) return root;
      if (SceneObject* found = root->findPath(std::string_view(path).substr(slash + 1))) return found;
    }
    return scene_.find(path);
  }

  bool pictureExists(const std::string& name) override {
    return pictureFileExists(scene_.engine().platform().assetsFolder(), name);
  }

  std::optional<int> sceneIndex(std::string_view name) override { return scene_.engine().sceneList().indexOf(name); }

  // A value as the file would say it with every "./" path written from the top of the
  // file, so a record shows the object a field points at however it was written.
  json fromTheTop(const json& value) const {
    if (relative_.empty()) return value;
    if (value.is_string()) return fromTheTop(value.get_ref<const std::string&>());
    if (!value.is_array()) return value;
    json out = json::array();
    for (const auto& item : value)
      out.push_back(item.is_string() ? fromTheTop(item.get_ref<const std::string&>()) : item);
    return out;
  }

 private:
  static constexpr std::string_view kRelative = "./";

  SceneObject* resolveRelative(const std::string& path) {
    if (base_ == nullptr) return nullptr;
    SceneObject* found = base_->findPath(std::string_view(path).substr(kRelative.size()));
    // Remembered as written, so that fromTheTop can replace this text afterwards. A path that
    // finds nothing is not noted.
    if (found != nullptr) relative_.emplace_back(path, pathFromTop(*found));
    return found;
  }

  json fromTheTop(const std::string& path) const {
    // Only texts resolved as paths are replaced, so another text that happens to begin with "./"
    // keeps its form.
    for (const auto& [written, top] : relative_) {
      if (written == path) return top;
    }
    return path;
  }

  std::string pathFromTop(const SceneObject& o) const {
    std::string path = o.name();
    // Climbs until it reaches one of the unit's roots, or an object without a parent. "Texto"
    // under the root "Panel" gives "Panel/Texto"; for an instance the path starts at the copy, not
    // at the scene's top.
    for (const SceneObject* at = &o;
         at->parent() != nullptr && std::find(roots_.begin(), roots_.end(), at) == roots_.end();) {
      at = at->parent();
      path = at->name() + "/" + path;
    }
    return path;
  }

  Scene& scene_;
  const std::vector<SceneObject*>& roots_;
  SceneObject* base_ = nullptr;
  std::vector<std::pair<std::string, std::string>> relative_;
};

}  // namespace

std::optional<std::filesystem::path> pictureFile(const std::filesystem::path& assets, const std::string& name) {
  // The name must stay under the art folder, so a leading slash or ".." anywhere in it counts as
  // not found.
  if (name.empty() || name.find("..") != std::string::npos || name.front() == '/') return std::nullopt;
  std::error_code ec;
  // The order decides when both exist: "mapa" gives mapa.svg before mapa.png.
  for (const char* extension : {".svg", ".png"}) {
    auto file = assets / "art" / (name + extension);
    if (std::filesystem::exists(file, ec)) return file;
  }
  return std::nullopt;
}

SceneLoader::SceneLoader(Scene& scene, std::string file) : scene_(scene), file_(std::move(file)) {}

// Does not return, and callers count on that: they use the checked value right after the call. An
// empty path stands for the document itself and is shown as "/".
void SceneLoader::fail(const std::string& path, const std::string& what) const {
  throw SceneError(file_, (path.empty() ? "/" : path) + ": " + what);
}

json SceneLoader::readJsonFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SceneError(path, "cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  // With exceptions switched off, bad JSON comes back as a discarded value, which becomes a
  // SceneError naming the file.
  json document = json::parse(text.str(), nullptr, false);
  if (document.is_discarded()) throw SceneError(path, "is not valid JSON");
  return document;
}

void SceneLoader::loadDocument(const json& document) {
  if (!document.is_object()) fail("", "a scene file must hold a JSON object");
  // Must come before templates are copied or objects built, since both recurse.
  if (nestedTooDeep(document)) fail("", "nested more than " + std::to_string(kMaxNesting) + " levels deep");
  for (const auto& [key, v] : document.items()) {
    if (!kDocumentKeys.contains(key)) fail("/" + key, "unknown key");
  }
  LoadUnit unit;
  if (auto t = document.find("templates"); t != document.end()) {
    if (!t->is_object()) fail("/templates", "expected an object of templates");
    // Set before the loop, so a template may use one written further down. It points into the
    // document, which must outlive this loader's work.
    templates_ = &*t;
    for (const auto& [name, description] : t->items()) {
      if (!description.is_object()) fail("/templates/" + name, "a template must be an object");
      // Stored with nested uses already followed, because the loader Scene::instantiate makes
      // later is not given this file's templates.
      scene_.addTemplate(name, withTemplatesThroughout(description, "/templates/" + name));
    }
  }
  const auto objects = document.find("objects");
  if (objects == document.end() || !objects->is_array()) fail("/objects", "expected a list of objects");
  buildRoots(*objects, unit);
  // Shared parts (the figures every scene shows) come after the scene's own objects,
  // so they draw on top; their errors name the part's file.
  std::vector<json> parts;
  if (auto inc = document.find("include"); inc != document.end()) {
    if (!inc->is_array()) fail("/include", "expected a list of part files");
    // With the room reserved, adding a part does not move the earlier ones while the unit points
    // into them.
    parts.reserve(inc->size());
    for (std::size_t i = 0; i < inc->size(); ++i) includePart((*inc)[i], "/include/" + std::to_string(i), parts, unit);
  }
  // Runs once for the file and its parts together, so references may cross between them in either
  // direction.
  resolve(unit);
}

void SceneLoader::buildRoots(const json& objects, LoadUnit& unit) {
  for (std::size_t i = 0; i < objects.size(); ++i) {
    auto object = build(objects[i], "/objects/" + std::to_string(i), unit);
    // A root joins the scene before the next is built, so a failure further on leaves the earlier
    // ones in the scene.
    unit.roots.push_back(&scene_.addRoot(std::move(object)));
  }
}

// `parts` keeps each part's JSON alive until its fields are resolved.
void SceneLoader::includePart(const json& name, const std::string& at, std::vector<json>& parts, LoadUnit& unit) {
  if (!name.is_string()) fail(at, "expected a file name");
  const std::string relative = name.get<std::string>();
  if (relative.empty() || relative.front() == '/' || relative.find("..") != std::string::npos) {
    fail(at, "a part must be a file under the scenes folder");
  }
  // Taken from the folder of the including file, not from the working directory.
  const std::string partFile = (std::filesystem::path(file_).parent_path() / relative).string();
  parts.push_back(readJsonFile(partFile));
  const json& part = parts.back();
  if (!part.is_object() || !part.contains("objects") || !part["objects"].is_array()) {
    throw SceneError(partFile, "/objects: expected a list of objects");
  }
  if (nestedTooDeep(part)) {
    throw SceneError(partFile, "/: nested more than " + std::to_string(kMaxNesting) + " levels deep");
  }
  // A loader of its own makes build errors name the part. It shares the scene file's templates and
  // record and adds to the same unit, so the part's fields wait for the common resolve.
  SceneLoader partLoader(scene_, partFile);
  partLoader.record_ = record_;
  partLoader.templates_ = templates_;
  partLoader.buildRoots(part["objects"], unit);
}

SceneObject& SceneLoader::instantiate(const json& description, const std::string& jsonPath, SceneObject& parent,
                                      std::vector<Script*>& made) {
  LoadUnit unit;
  auto object = build(description, "/" + jsonPath, unit);
  // The template's own placement becomes the instance's world placement.
  const Vec3 world = object->position;
  SceneObject& placed = parent.addChild(std::move(object));
  placed.setWorldPosition(world);
  unit.roots.push_back(&placed);
  resolve(unit);
  made.insert(made.end(), unit.scripts.begin(), unit.scripts.end());
  return placed;
}

namespace {

float number(const json& j) { return j.get<float>(); }

// The fallback supplies z alone: a scale of [3, 4] with fallback (1, 1, 1) gives (3, 4, 1), so a
// flat scale does not squash z to 0.
Vec3 readVec(const json& j, Vec3 fallback) {
  if (!j.is_array() || j.size() < 2 || j.size() > 3) throw FieldError("expected [x, y] or [x, y, z]");
  for (const auto& v : j) {
    if (!v.is_number()) throw FieldError("expected numbers");
  }
  return {number(j[0]), number(j[1]), j.size() == 3 ? number(j[2]) : fallback.z};
}

template <class T>
T value(const json& obj, const char* key, T fallback) {
  auto it = obj.find(key);
  // Only a missing key takes the fallback; a null or a value of the wrong type is an error.
  if (it == obj.end()) return fallback;
  // bool is an integral type in C++, so it is told apart before the whole-number branch.
  if constexpr (std::is_same_v<T, bool>) {
    if (!it->is_boolean()) throw FieldError(std::string("'") + key + "' expects true or false");
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!it->is_string()) throw FieldError(std::string("'") + key + "' expects a text");
  } else if constexpr (std::is_integral_v<T>) {
    try {
      return readWholeNumber<T>(*it);
    } catch (const FieldError& e) {
      throw FieldError(std::string("'") + key + "' " + e.what());
    }
  } else {
    if (!it->is_number()) throw FieldError(std::string("'") + key + "' expects a number");
  }
  return it->get<T>();
}

void checkKeys(const json& obj, std::initializer_list<const char*> allowed) {
  // A non-empty list in place of an object fails as well, since items() gives its elements their
  // index as key.
  for (const auto& [key, v] : obj.items()) {
    bool known = false;
    for (const char* a : allowed) known = known || key == a;
    if (!known) throw FieldError("unknown key '" + key + "'");
  }
}

// What a component reader may use besides its own JSON.
struct ComponentRead {
  Scene& scene;
  LoadUnit& unit;
  SceneObject& object;
  const std::string& path;
};

// A colour by its name in the scene list's "colors", or as [r, g, b(, a)].
Color readColor(const json& j, const ComponentRead& r) {
  if (j.is_array()) return colourFromArray(j);
  if (!j.is_string()) throw FieldError("'color' expects a colour name or [r, g, b] or [r, g, b, a]");
  // Colour names come from the scene list alone; a scene file cannot define its own.
  const auto& colours = r.scene.engine().sceneList().colours;
  const auto& name = j.get_ref<const std::string&>();
  const auto found = colours.find(name);
  if (found == colours.end()) throw FieldError("'color': no colour named '" + name + "' in the scene list's colors");
  return found->second;
}

void readText(const json& t, ComponentRead& r) {
  auto& text = r.object.addComponent<Text>();
  text.setText(value<std::string>(t, "text", ""));
  text.fontSize = value(t, "size", 32);
  if (text.fontSize < 4 || text.fontSize > 400) throw FieldError("text size must be 4 to 400");
  if (t.contains("color")) text.color = readColor(t["color"], r);
  const auto align = value<std::string>(t, "align", "center");
  if (align == "left")
    text.align = TextAlign::Left;
  else if (align == "right")
    text.align = TextAlign::Right;
  else if (align == "center")
    text.align = TextAlign::Center;
  else
    throw FieldError("align is left, center or right");
  text.bold = value(t, "bold", false);
  text.setEnabled(value(t, "enabled", true));
}

void readImage(const json& im, ComponentRead& r) {
  auto& image = r.object.addComponent<Image>();
  UnitContext ctx(r.scene, r.unit.roots);
  if (im.contains("picture")) image.picture = FieldTraits<Picture>::read(im["picture"], ctx);
  image.solid = !im.contains("picture");
  if (im.contains("color")) image.color = readColor(im["color"], r);
  const auto fill = value<std::string>(im, "fill", "none");
  if (fill == "radial")
    image.fillMethod = FillMethod::Radial;
  else if (fill == "horizontal")
    image.fillMethod = FillMethod::Horizontal;
  else if (fill != "none")
    throw FieldError("fill is none, radial or horizontal");
  image.setFill(value(im, "filled", 1.0F));
  image.setEnabled(value(im, "enabled", true));
}

void readSlider(const json& sl, ComponentRead& r) {
  auto& slider = r.object.addComponent<Slider>();
  // The range goes first, so that setValue runs with the file's min and max in place.
  slider.setRange(value(sl, "min", 0.0F), value(sl, "max", 1.0F));
  slider.setValue(value(sl, "value", 0.0F));
}

void readButton(const json& b, ComponentRead& r) {
  auto& button = r.object.addComponent<Button>();
  button.interactable = value(b, "interactable", true);
  auto clicks = b.find("onClick");
  if (clicks == b.end()) return;
  if (!clicks->is_array()) throw FieldError("onClick expects a list of bindings");
  for (std::size_t i = 0; i < clicks->size(); ++i) {
    // Only noted, as the target may not be built yet. The path is kept because the error, if there
    // is one, arises later in resolve.
    r.unit.clicks.push_back({&button, &(*clicks)[i], r.path + "/button/onClick/" + std::to_string(i)});
  }
}

void readCollider(const json& c, ComponentRead& r) {
  auto& collider = r.object.addComponent<Collider>();
  const auto shape = value<std::string>(c, "shape", "box");
  if (shape == "circle")
    collider.shape = ColliderShape::Circle;
  else if (shape != "box")
    throw FieldError("shape is box or circle");
  collider.size = c.contains("size") ? readVec(c["size"], {}).xy() : r.object.size;
  if (c.contains("offset")) collider.offset = readVec(c["offset"], {}).xy();
  collider.isTrigger = value(c, "trigger", true);
  collider.setEnabled(value(c, "enabled", true));
}

void readAudio(const json&, ComponentRead& r) {
  AudioOutput& out = r.scene.engine().audio();
  // Each audio component takes a channel from the engine's output; its JSON carries no settings.
  r.object.addComponent<AudioSource>(std::make_shared<AudioChannel>(out, out.acquireChannel()));
}

void readLayout(const json& l, ComponentRead& r) {
  auto& layout = r.object.addComponent<GridLayout>();
  layout.columns = value(l, "columns", 4);
  // At least one column is demanded; the grid itself is applied by build once the children exist.
  if (layout.columns < 1 || layout.columns > 100) throw FieldError("columns must be 1 to 100");
  if (l.contains("cell")) layout.cell = readVec(l["cell"], {}).xy();
  if (l.contains("spacing")) layout.spacing = readVec(l["spacing"], {}).xy();
}

void readCamera(const json& cam, ComponentRead& r) {
  r.object.addComponent<Camera>().viewHeight = value(cam, "viewHeight", Engine::kCanvasHeight);
}

// Ties a JSON key to the keys allowed inside it and to the function that adds the component. A new
// kind needs one row in the table below: build and the object key check both go by it.
struct ComponentKind {
  const char* key;
  std::initializer_list<const char*> keys;
  void (*read)(const json&, ComponentRead&);
};

// In the order an object's components are added; the order scripts see them in.
const ComponentKind kComponents[] = {
    {"text", {"text", "size", "color", "align", "bold", "enabled"}, readText},
    {"image", {"picture", "color", "fill", "filled", "enabled"}, readImage},
    {"slider", {"min", "max", "value"}, readSlider},
    {"button", {"interactable", "onClick"}, readButton},
    {"collider", {"shape", "size", "offset", "trigger", "enabled"}, readCollider},
    {"audio", {}, readAudio},
    {"layout", {"columns", "cell", "spacing"}, readLayout},
    {"camera", {"viewHeight"}, readCamera},
};

// The keys an object may have: its own, then one per component kind.
const std::set<std::string, std::less<>> kObjectKeys = [] {
  std::set<std::string, std::less<>> keys = {"name",  "active", "tag",     "position", "rotation",
                                             "scale", "size",   "scripts", "children", "comment"};
  for (const auto& kind : kComponents) keys.insert(kind.key);
  return keys;
}();

void readPlacement(const json& j, SceneObject& o) {
  o.setShown(value(j, "active", true));
  o.setTag(value<std::string>(j, "tag", ""));
  if (j.contains("position")) o.position = readVec(j["position"], {0, 0, 0});
  if (j.contains("rotation")) o.rotation = Quat::angleAxis(value(j, "rotation", 0.0F), {0, 0, 1});
  if (j.contains("scale")) o.scale = readVec(j["scale"], {1, 1, 1});
  if (j.contains("size")) o.size = readVec(j["size"], {0, 0, 0}).xy();
}

}  // namespace

// Builds one object and, through addScriptsAndChildren, everything under it, adding what must wait
// to the unit. The caller decides where the result goes. Components come first, then scripts, then
// children, so a script sits behind the built-in components of its object.
std::unique_ptr<SceneObject> SceneLoader::build(const json& given, const std::string& path, LoadUnit& unit) {
  if (!given.is_object()) fail(path, "an object must be a JSON object");
  // The merged copy is kept in the unit because fields and bindings point into it; a deque leaves
  // its elements in place as more are added.
  const json& j = given.contains("use") ? unit.merged.emplace_back(withTemplate(given, path)) : given;
  for (const auto& [key, v] : j.items()) {
    if (!kObjectKeys.contains(key)) fail(path + "/" + key, "unknown key");
  }
  std::string name;
  try {
    // Read ahead of the rest so that later errors can name the object.
    name = value<std::string>(j, "name", "Object");
  } catch (const FieldError& e) {
    fail(path, e.what());
  }
  auto object = std::make_unique<SceneObject>(scene_, name);
  std::string part;
  try {
    readPlacement(j, *object);
    ComponentRead read{scene_, unit, *object, path};
    for (const auto& kind : kComponents) {
      auto it = j.find(kind.key);
      if (it == j.end()) continue;
      // Remembers which component is being read, for the message: a bad colour in the third object
      // gives "/objects/2/image". It stays empty during the placement, whose errors name the
      // object alone.
      part = std::string("/") + kind.key;
      checkKeys(*it, kind.keys);
      kind.read(*it, read);
    }
  } catch (const FieldError& e) {
    fail(path + part, std::string(e.what()) + " (in '" + name + "')");
  }
  addScriptsAndChildren(j, path, *object, unit);
  // Needs the children in place, so it comes last. Inner objects have been through build already,
  // so inner grids are laid out before outer ones.
  if (auto* layout = object->getComponent<GridLayout>()) layout->apply();
  return object;
}

void SceneLoader::addScriptsAndChildren(const json& j, const std::string& path, SceneObject& o, LoadUnit& unit) {
  if (auto scripts = j.find("scripts"); scripts != j.end()) {
    if (!scripts->is_array()) fail(path + "/scripts", "expected a list of scripts");
    for (std::size_t i = 0; i < scripts->size(); ++i) {
      addScript((*scripts)[i], path + "/scripts/" + std::to_string(i), o, unit);
    }
  }
  if (auto children = j.find("children"); children != j.end()) {
    if (!children->is_array()) fail(path + "/children", "expected a list of objects");
    for (std::size_t i = 0; i < children->size(); ++i) {
      // The child is complete, its own children included, before it is attached.
      o.addChild(build((*children)[i], path + "/children/" + std::to_string(i), unit));
    }
  }
}

namespace {

// True for an empty list, so named children can be merged into a template whose "children" is
// empty.
bool allHave(const json& list, const char* key) {
  for (const auto& item : list) {
    if (!item.is_object() || !item.contains(key) || !item[key].is_string()) return false;
  }
  return true;
}

// Expects allHave to have passed, since it reads the key of every item as a text.
bool eachOnce(const json& list, const char* key) {
  std::set<std::string, std::less<>> seen;
  for (const auto& item : list) {
    if (!seen.insert(item[key].get<std::string>()).second) return false;
  }
  return true;
}

// What two lists merge their items by: children by "name", scripts by "type" when
// neither list has a type twice; nullptr when the override replaces the list whole.
const char* mergeKey(const json& base, const json& over) {
  // An empty list clears the template's: "children": [] leaves an object without children.
  if (over.empty()) return nullptr;
  // Both lists must qualify. A position such as [10, 20] holds no objects, fails these tests and
  // is replaced whole.
  if (allHave(base, "name") && allHave(over, "name")) return "name";
  if (allHave(base, "type") && allHave(over, "type") && eachOnce(base, "type") && eachOnce(over, "type")) {
    return "type";
  }
  return nullptr;
}

}  // namespace

// Overrides merge into the template key by key: objects merge deeply; lists whose
// items all have a "name" (children) merge item by item by name, and lists of
// scripts item by item by "type"; any other value, lists included, replaces the
// template's. A new item goes just before the next item of the override that the
// template has too, or last when none follows, so an override can put a script
// or a child in front of the template's.
void SceneLoader::mergeInto(json& base, const json& over, const std::string& path) const {
  for (const auto& [key, value] : over.items()) {
    auto it = base.find(key);
    const char* itemKey = nullptr;
    if (it != base.end() && it->is_array() && value.is_array()) itemKey = mergeKey(*it, value);
    if (it != base.end() && it->is_object() && value.is_object()) {
      mergeInto(*it, value, path + "/" + key);
    } else if (itemKey != nullptr) {
      mergeItems(*it, value, itemKey, path + "/" + key);
    } else {
      // Covers keys the template lacks, plain values, lists without a merge key and values that
      // change type.
      base[key] = value;
    }
  }
}

// Example: the template has A, B and the override has X, B, Y. X waits, B is found and merged, X
// goes in before it, and Y is left over and appended, giving A, X, B, Y. Items the override does
// not mention keep their order.
void SceneLoader::mergeItems(json& list, const json& over, const char* itemKey, const std::string& path) const {
  std::vector<json> waiting;
  for (std::size_t i = 0; i < over.size(); ++i) {
    const std::string at = path + "/" + std::to_string(i);
    // An override item may itself say "use"; it is made whole first, so its template's values also
    // override the item it meets.
    json item = withTemplate(over[i], at);
    // Compares the key as the override wrote it, which mergeKey has made sure is there. Of several
    // template items with the same name, the first is taken.
    auto same = std::find_if(list.begin(), list.end(), [&](const json& t) { return t[itemKey] == over[i][itemKey]; });
    if (same == list.end()) {
      waiting.push_back(std::move(item));
      continue;
    }
    mergeInto(*same, item, at);
    // insert makes the old iterator invalid and returns the new item's place; one step on is the
    // matched item again. Several waiting items so keep their order in front of it.
    for (auto& w : waiting) same = std::next(list.insert(same, std::move(w)));
    waiting.clear();
  }
  // No later item of the override matched, so these go to the end.
  for (auto& w : waiting) list.push_back(std::move(w));
}

// Templates are stored whole, since instances are built later without the file.
json SceneLoader::withTemplatesThroughout(const json& j, const std::string& path, int depth) const {
  json whole = withTemplate(j, path, depth);
  if (auto children = whole.find("children"); children != whole.end() && children->is_array()) {
    // Children get the same depth, because depth counts templates used one inside the other and
    // not levels of the tree.
    for (std::size_t i = 0; i < children->size(); ++i) {
      (*children)[i] = withTemplatesThroughout((*children)[i], path + "/children/" + std::to_string(i), depth);
    }
  }
  return whole;
}

// An object that says "use": the template, its own "use" followed first, with the
// object's other keys merged over it. Other objects are returned as they are.
json SceneLoader::withTemplate(const json& j, const std::string& path, int depth) const {
  auto use = j.find("use");
  // This also ends the recursion: an object without "use" comes back as a plain copy.
  if (!j.is_object() || use == j.end()) return j;
  if (!use->is_string()) fail(path + "/use", "expected the name of a template");
  const auto name = use->get<std::string>();
  const json* description = findTemplate(name);
  if (description == nullptr) fail(path + "/use", "no template named '" + name + "'");
  if (!description->is_object()) fail(path + "/use", "template '" + name + "' is not an object");
  // Templates that use each other in a ring would merge forever, and ones that each
  // use another several times would grow past any memory.
  if (depth >= static_cast<int>(kMaxNesting)) fail(path + "/use", "templates use each other too deeply");
  // The depth limit alone does not hold back the work. If templates each use the next one twice,
  // the uses grow as 1 + 2 + 4 and so on, and the thirteenth term takes the total to 8191, past
  // 5000, at a depth far below 64. The count runs over all of this loader's work.
  if (++uses_ > kMaxUses) fail(path + "/use", "more than " + std::to_string(kMaxUses) + " template uses");
  // The used template is completed first, so overrides apply from the inside out: if the object
  // uses A and A uses B, then A goes over B and the object over both.
  json merged = withTemplatesThroughout(*description, "/templates/" + name, depth + 1);
  json over = j;
  // Removed so that "use" does not reach the merged object, where build would turn it down as an
  // unknown key.
  over.erase("use");
  mergeInto(merged, over, path);
  return merged;
}

// The file's own template, else the scene list's.
const json* SceneLoader::findTemplate(const std::string& name) const {
  // Nested uses come through here too, so a shared template that uses a name the file defines gets
  // the file's version. A file template cannot extend a shared one of its own name: it would find
  // itself and run into the depth limit.
  if (templates_ != nullptr) {
    if (auto own = templates_->find(name); own != templates_->end()) return &*own;
  }
  const json& shared = scene_.engine().sceneList().templates;
  auto found = shared.find(name);
  return found == shared.end() ? nullptr : &*found;
}

// Creates the script and attaches it, checking its field names now but leaving the values to
// resolve, since they may refer to objects not built yet.
void SceneLoader::addScript(const json& s, const std::string& sp, SceneObject& o, LoadUnit& unit) {
  if (!s.is_object() || !s.contains("type") || !s["type"].is_string()) fail(sp, "a script needs a \"type\"");
  for (const auto& [key, v] : s.items()) {
    if (key != "type" && key != "fields" && key != "enabled") fail(sp + "/" + key, "unknown key");
  }
  const auto typeName = s["type"].get<std::string>();
  const ScriptType* type = ScriptRegistry::global().find(typeName);
  if (type == nullptr) fail(sp + "/type", "unknown script type '" + typeName + "'");
  auto script = type->create();
  Script* raw = script.get();
  if (auto en = s.find("enabled"); en != s.end()) {
    if (!en->is_boolean()) fail(sp + "/enabled", "expected true or false");
    raw->setEnabled(en->get<bool>());
  }
  // bindClick finds scripts by this name, so it must be the name from the registry.
  raw->setScriptTypeName(typeName);
  o.addOwnedComponent(std::move(script));
  unit.scripts.push_back(raw);
  auto fields = s.find("fields");
  if (fields == s.end()) return;
  if (!fields->is_object()) fail(sp + "/fields", "expected an object of fields");
  for (const auto& [fieldName, fieldValue] : fields->items()) {
    auto setter = type->fields.find(fieldName);
    if (setter == type->fields.end()) {
      fail(sp + "/fields/" + fieldName, "script " + typeName + " has no field '" + fieldName + "'");
    }
    // The setter stays with the registered type and the value with the JSON; neither is copied, so
    // both must outlast resolve.
    unit.fields.push_back({raw, fieldName, &setter->second, &fieldValue, sp + "/fields/" + fieldName});
  }
}

// Second phase, run when all objects of the unit exist. Fields are set before buttons are
// connected, and the first failure ends the load.
void SceneLoader::resolve(LoadUnit& unit) {
  UnitContext ctx(scene_, unit.roots);
  for (const auto& f : unit.fields) {
    const std::string in = " (in '" + f.script->sceneObject().name() + "')";
    // Done for every field, even of the same script, so the paths noted for the record belong to
    // this field alone.
    ctx.startFrom(f.script->sceneObject());
    try {
      (*f.setter)(*f.script, *f.value, ctx);
    } catch (const FieldError& e) {
      fail(f.path, e.what() + in);
    } catch (const json::exception& e) {
      fail(f.path, e.what() + in);
    }
    // Must follow the setter: its lookups are what tell fromTheTop the full form of "./" paths.
    if (record_ != nullptr) record_->fields.push_back({f.script, f.name, ctx.fromTheTop(*f.value).dump()});
  }
  for (const auto& c : unit.clicks) {
    ctx.startFrom(c.button->sceneObject());
    bindClick(c.button, *c.binding, c.path, ctx);
  }
}

// Checks the whole binding at load time, from target to type, operation and script, so a mistake
// stops the load with its path instead of showing up on a click.
void SceneLoader::bindClick(Button* button, const json& b, const std::string& path, FieldContext& ctx) {
  // Without a "target" a binding calls a script on the button's own object.
  if (!b.is_object() || !b.contains("script") || !b.contains("method") ||
      (b.contains("target") && !b["target"].is_string()) || !b["script"].is_string() || !b["method"].is_string()) {
    fail(path, "a binding needs \"script\" and \"method\" texts, and a \"target\" text if it has one");
  }
  const bool own = !b.contains("target");
  // For a button's own object the name serves the messages; the object itself is taken directly,
  // without a lookup by name.
  const auto target = own ? button->sceneObject().name() : b["target"].get<std::string>();
  const auto typeName = b["script"].get<std::string>();
  const auto method = b["method"].get<std::string>();
  SceneObject* object = own ? &button->sceneObject() : ctx.resolveObject(target);
  if (object == nullptr) fail(path + "/target", "no object at '" + target + "'");
  const ScriptType* type = ScriptRegistry::global().find(typeName);
  if (type == nullptr) fail(path + "/script", "unknown script type '" + typeName + "'");
  // Looked up on the type before the object is searched, so a misspelt method is reported as such
  // even when the script is missing too.
  auto op = type->operations.find(method);
  if (op == type->operations.end()) fail(path + "/method", "script " + typeName + " has no operation '" + method + "'");
  // The script is looked up on each click, by type, on the target object.
  Script* script = nullptr;
  for (const auto& comp : object->components()) {
    auto* s = dynamic_cast<Script*>(comp.get());
    // The first script of the type wins, in the order they were added to the object.
    if (s != nullptr && s->scriptTypeName() == typeName) {
      script = s;
      break;
    }
  }
  if (script == nullptr) fail(path + "/target", "object '" + target + "' has no " + typeName + " script");
  if (record_ != nullptr) record_->bindings.push_back({button, object, typeName, method});
  const Operation* operation = &op->second;
  // The handler holds the script found above and the registry's operation as plain pointers, so
  // both must live as long as the button can be clicked.
  button->addClickHandler([script, operation] { (*operation)(*script); });
}

}  // namespace mesarion::engine
