// Every shipped scene, loaded, described as text: objects, their placement, their
// components, every script field as handed to its setter and every button binding.
// The description is compared with the one kept beside this test, so a change to
// how the scene files are written cannot change what they load to unnoticed.
// Set MESARION_WRITE_SCENE_DESCRIPTIONS=1 to write the kept file anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/AudioSource.h"
#include "engine/Camera.h"
#include "engine/Collider.h"
#include "engine/Engine.h"
#include "engine/GridLayout.h"
#include "engine/Scene.h"
#include "engine/SceneLoader.h"
#include "engine/SceneObject.h"
#include "engine/Script.h"
#include "engine/Widgets.h"
#include "support/TempDir.h"

namespace mesarion::testing {
namespace {

namespace fs = std::filesystem;
using engine::SceneLoader;

const fs::path kAssets(MESARION_BUILD_ASSETS);
// Lies in the source tree, not among the built assets, so writing it anew changes the file that
// later runs compare with.
const fs::path kKept = fs::path(MESARION_SOURCE_DIR) / "tests/engine/fixtures/scene-descriptions.txt";

// Six significant digits hide the noise of a float widened to double: 0.1F prints as 0.1, not
// 0.10000000149. The longest result, such as -1.23457e-308, fits the buffer easily.
std::string num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}
std::string vec(engine::Vec2 v) { return "(" + num(v.x) + " " + num(v.y) + ")"; }
std::string vec(engine::Vec3 v) { return "(" + num(v.x) + " " + num(v.y) + " " + num(v.z) + ")"; }
// to_string gives a number for each channel, where streaming a char-sized value would write a
// character.
std::string colour(engine::Color c) {
  return "rgba(" + std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + " " +
         std::to_string(c.a) + ")";
}

class Describer {
 public:
  explicit Describer(const SceneLoader::Record& record) {
    // The inner map sorts by field name, so the text does not depend on the order in which the
    // fields were set. A field recorded twice for one script keeps its last value.
    for (const auto& f : record.fields) fields_[f.script][f.name] = f.value;
    for (const auto& b : record.bindings) bindings_[b.button].push_back(&b);
  }

  void object(const engine::SceneObject& o, const std::string& path, std::ostream& out) {
    paths_[&o] = path;
    out << path << " active=" << o.shownSelf() << " tag='" << o.tag() << "' pos=" << vec(o.position) << " rot=("
        << num(o.rotation.w) << " " << num(o.rotation.x) << " " << num(o.rotation.y) << " " << num(o.rotation.z)
        << ") scale=" << vec(o.scale) << " size=" << vec(o.size) << "\n";
    for (const auto& c : o.components()) component(*c, out);
    for (std::size_t i = 0; i < o.childCount(); ++i) {
      const auto& child = *o.children()[i];
      object(child, path + "/" + child.name() + "#" + std::to_string(i), out);
    }
  }

  // Bindings name their targets by the path described above, so they come last.
  void bindings(std::ostream& out) {
    // Call this after object() has run for every root. A target can stand later in the tree than
    // its button, and its path is known only once it has been walked.
    for (const auto& [button, list] : bindingsInOrder_) {
      for (const auto* b : list) {
        out << "  binding " << button << " -> " << paths_[b->target] << " " << b->script << "." << b->method << "\n";
      }
    }
  }

 private:
  void component(const engine::Component& c, std::ostream& out) {
    out << "  " << (c.enabled() ? "" : "(off) ");
    if (const auto* t = dynamic_cast<const engine::Text*>(&c)) {
      out << "text '" << t->text() << "' size=" << t->fontSize << " " << colour(t->color)
          << " align=" << static_cast<int>(t->align) << " bold=" << t->bold;
    } else if (const auto* im = dynamic_cast<const engine::Image*>(&c)) {
      out << "image '" << im->picture.name << "' " << colour(im->color) << " fill=" << static_cast<int>(im->fillMethod)
          << " amount=" << num(im->fill()) << " solid=" << im->solid;
    } else if (const auto* s = dynamic_cast<const engine::Slider*>(&c)) {
      out << "slider " << num(s->minValue()) << ".." << num(s->maxValue()) << " = " << num(s->value());
    } else if (const auto* b = dynamic_cast<const engine::Button*>(&c)) {
      out << "button interactable=" << b->interactable;
      const std::string path = currentPath(c);
      if (auto found = bindings_.find(b); found != bindings_.end()) bindingsInOrder_.emplace_back(path, found->second);
    } else if (const auto* col = dynamic_cast<const engine::Collider*>(&c)) {
      out << "collider " << (col->shape == engine::ColliderShape::Circle ? "circle " : "") << "size=" << vec(col->size)
          << " offset=" << vec(col->offset) << " trigger=" << col->isTrigger;
    } else if (dynamic_cast<const engine::AudioSource*>(&c) != nullptr) {
      out << "audio";
    } else if (const auto* g = dynamic_cast<const engine::GridLayout*>(&c)) {
      out << "layout columns=" << g->columns << " cell=" << vec(g->cell) << " spacing=" << vec(g->spacing);
    } else if (const auto* cam = dynamic_cast<const engine::Camera*>(&c)) {
      out << "camera viewHeight=" << num(cam->viewHeight);
    } else if (const auto* script = dynamic_cast<const engine::Script*>(&c)) {
      out << "script " << script->scriptTypeName();
      for (const auto& [name, value] : fields_[script]) out << "\n    " << name << " = " << value;
    } else {
      out << "component of an unknown kind";
    }
    out << "\n";
  }
  std::string currentPath(const engine::Component& c) { return paths_[&c.sceneObject()]; }

  // The outer keys of these maps are addresses, so the maps are used for lookup and never walked:
  // their order is not stable between runs.
  std::map<const engine::Script*, std::map<std::string, std::string>> fields_;
  std::map<const engine::Button*, std::vector<const SceneLoader::Record::Binding*>> bindings_;
  // Pairs of the button's path and its bindings, in the order in which they are written.
  std::vector<std::pair<std::string, std::vector<const SceneLoader::Record::Binding*>>> bindingsInOrder_;
  std::map<const engine::SceneObject*, std::string> paths_;
};

// One scene file, and each template a script field names (the ones the game builds
// at run time) built under a holder, as text. Templates only used by other objects
// of the file are seen in those objects.
std::string describe(engine::Engine& engine, const std::string& fileName) {
  const std::string file = (kAssets / "scenes" / fileName).string();
  const auto document = SceneLoader::readJsonFile(file);
  // This scene is built beside the engine and is not made its current one, so each file can be
  // described without running a frame.
  engine::Scene scene(engine, fileName, file);
  SceneLoader::Record record;
  SceneLoader loader(scene, file);
  // Must come before loadDocument(), since the Describer gets its fields and bindings from what is
  // recorded during the load.
  loader.recordInto(&record);
  loader.loadDocument(document);
  // Made even when the file has no templates, so every description contains a Plantillas root.
  engine::SceneObject& holder = scene.createObject("Plantillas");
  if (auto t = document.find("templates"); t != document.end()) {
    std::vector<engine::Script*> made;
    for (const auto& [name, description] : t->items()) {
      // Recorded values are JSON text, so the name is dumped before comparing: the template Comun
      // matches the value "Comun" with its quotes. A plain text field holding the same word counts
      // as a match too.
      const bool named = std::any_of(record.fields.begin(), record.fields.end(),
                                     [&](const auto& f) { return f.value == nlohmann::json(name).dump(); });
      if (!named) continue;
      engine::SceneObject& built = loader.instantiate(description, "templates/" + name, holder, made);
      // The new name ties the text to the key in the templates list, whatever name the template
      // gives its object.
      built.setName("plantilla " + name);
    }
  }
  std::ostringstream out;
  out << "== " << fileName << "\n";
  // Made only after the templates are built, because the constructor sorts the record into its own
  // maps and would miss anything recorded later.
  Describer describer(record);
  for (std::size_t i = 0; i < scene.roots().size(); ++i) {
    describer.object(*scene.roots()[i], scene.roots()[i]->name() + "#" + std::to_string(i), out);
  }
  describer.bindings(out);
  return out.str();
}

TEST(SceneDescriptions, EveryShippedSceneLoadsToTheKeptDescription) {
  TempDir data;
  engine::SilentAudioOutput audio;
  engine::Engine engine(engine::Platform(kAssets, data.path()),
                        std::make_unique<engine::Settings>(data / engine::Settings::kFileName), audio);
  // Comes before the scenes are described, because scene names, shared colours and shared
  // templates are looked up in this list.
  engine.loadSceneList();
  const auto index = SceneLoader::readJsonFile((kAssets / "scenes/index.json").string());
  std::string described;
  // The descriptions follow the order of the list, so moving a scene within index.json changes the
  // text as well.
  for (const auto& file : index.at("scenes")) described += describe(engine, file.get<std::string>());

  // Any value turns this on, even an empty one or 0. The temporary stream closes at the end of its
  // statement, so the file is complete when it is read back below, and such a run compares the
  // text with itself.
  if (std::getenv("MESARION_WRITE_SCENE_DESCRIPTIONS") != nullptr) {
    std::ofstream(kKept, std::ios::binary) << described;
  }
  // Binary for reading as for writing, so line ends are not translated on any platform.
  std::ifstream in(kKept, std::ios::binary);
  ASSERT_TRUE(in) << "no kept description at " << kKept;
  std::ostringstream kept;
  kept << in.rdbuf();
  // Line by line, so a difference names the object it is in.
  std::istringstream a(kept.str()), b(described);
  std::string lineA, lineB;
  // Both texts advance together on each turn. If the kept one has 10 lines and the new one 11,
  // turn 11 compares "<end>" with the extra line and fails there.
  for (int line = 1;; ++line) {
    const bool moreKept = static_cast<bool>(std::getline(a, lineA));
    const bool moreNow = static_cast<bool>(std::getline(b, lineB));
    if (!moreKept && !moreNow) break;
    ASSERT_EQ(moreKept ? lineA : "<end>", moreNow ? lineB : "<end>") << "line " << line;
  }
}

}  // namespace
}  // namespace mesarion::testing
