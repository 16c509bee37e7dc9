#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ProbeScripts.h"
#include "engine/Engine.h"
#include "common/Log.h"
#include "engine/SceneLoader.h"
#include "support/EngineFixture.h"

namespace mesarion::testing {
namespace {

TEST(SceneLoading, FieldsOfEveryKindAreSetFromTheFile) {
  // The second argument lists the pictures that exist. Without it "estrella" would be refused, as
  // in the MissingPicture case below.
  EngineFixture f({R"({ "objects": [
      { "name": "Etiqueta", "text": { "text": "¿Cuántas?" } },
      { "name": "P", "scripts": [ { "type": "Probe", "fields": {
          "entero": -7, "real": 0.5, "texto": "hola", "lista": [1, 2, 3],
          "objeto": "Etiqueta", "etiqueta": "Etiqueta", "dibujo": "estrella", "paso": 3 } } ] } ] })"},
                  {"estrella"});
  f.engine->loadSceneNow(0);
  const auto* p = f.scene().find("P")->getComponent<Probe>();
  EXPECT_EQ(p->entero, -7);
  EXPECT_FLOAT_EQ(p->real, 0.5F);
  EXPECT_EQ(p->texto, "hola");
  EXPECT_EQ(p->lista, (std::vector<int>{1, 2, 3}));
  // Both fields name the same path, and the type of the field decides what they get: objeto the
  // object itself, etiqueta its Text component.
  EXPECT_EQ(p->objeto, f.scene().find("Etiqueta"));
  EXPECT_EQ(p->etiqueta->text(), "¿Cuántas?");
  EXPECT_EQ(p->dibujo.name, "estrella");
  // The file gives the number 3, which is Corriendo because of the gap in Paso.
  EXPECT_EQ(p->paso, Paso::Corriendo);
}

// Valid JSON of the given depth: nestedLists(3) is [[[]]]. It opens all the lists first and then
// closes them, without recursion of its own.
std::string nestedLists(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Each turn adds two levels of JSON, an object and its list of children, so nestedChildren(50000)
// is 100000 levels deep. The innermost list is empty.
std::string nestedChildren(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += R"({ "children": [ )";
  for (int i = 0; i < depth; ++i) text += "] }";
  return text;
}

// Thousands of levels deep: copying the template or building the objects recursed
// once a level and overflowed the stack.
const std::string kDeepTemplate =
    R"({ "objects": [], "templates": { "T": { "comment": )" + nestedLists(100000) + " } } }";
// Both deep texts live at namespace scope because BadScene keeps only a pointer to their
// characters, which must stay valid until the tests have run.
const std::string kDeepChildren = R"({ "objects": [ )" + nestedChildren(50000) + " ] }";

// The colours and a template the scene lists of these tests share.
constexpr const char* kListKeys = R"("colors": { "azul": [40, 40, 110, 255], "tenue": [90, 90, 110] },
  "templates": { "Comun": { "size": [90, 90], "text": { "text": "comun", "color": "azul" } } })";

// One file that must be refused. It holds bare pointers, so the texts must live as long as the
// tests; literals do.
struct BadScene {
  // Becomes part of the test's name, so it must be unique and use only letters, digits and
  // underscores.
  const char* name;
  const char* scene;
  const char* expected;  // part of the message, after the file name
};

class SceneLoadErrors : public ::testing::TestWithParam<BadScene> {};

TEST_P(SceneLoadErrors, AreRefusedWithTheFileAndJsonPath) {
  // The good scene is number 0 and the bad one number 1, which is why the messages name
  // scene1.json. The shared list keys are there for cases that use the template Comun.
  EngineFixture f({R"({ "name": "buena", "objects": [] })", GetParam().scene}, {}, kListKeys);
  // Loaded first, so that there is a running scene which the failed load could disturb.
  f.engine->loadSceneNow(0);
  try {
    f.engine->loadSceneNow(1);
    FAIL() << "the scene was accepted";
  } catch (const engine::SceneError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("scene1.json"), std::string::npos) << what;
    // Searched for separately from the file name, so text between the two is allowed. The two deep
    // cases include the file name in their expected text and so also fix what stands between.
    EXPECT_NE(what.find(GetParam().expected), std::string::npos) << what;
  }
  // The running scene is untouched.
  EXPECT_EQ(f.scene().name(), "buena");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SceneLoadErrors,
    ::testing::Values(
        BadScene{"NotJson", "{ \"objects\": [", "is not valid JSON"},
        BadScene{"NoObjects", "{ \"name\": \"x\" }", "/objects: expected a list"},
        BadScene{"UnknownScript", R"({ "objects": [ { "scripts": [ { "type": "Nada" } ] } ] })",
                 "/objects/0/scripts/0/type: unknown script type 'Nada'"},
        BadScene{"UnknownField",
                 R"({ "objects": [ { "scripts": [ { "type": "Probe", "fields": { "velocidad": 1 } } ] } ] })",
                 "/objects/0/scripts/0/fields/velocidad: script Probe has no field"},
        BadScene{"WrongType",
                 R"({ "objects": [ { "scripts": [ { "type": "Probe", "fields": { "entero": "tres" } } ] } ] })",
                 "/objects/0/scripts/0/fields/entero: expected a number"},
        BadScene{"FractionForInteger",
                 R"({ "objects": [ { "scripts": [ { "type": "Probe", "fields": { "entero": 1.5 } } ] } ] })",
                 "expected a whole number"},
        BadScene{
            "MissingObject",
            R"({ "objects": [ { "children": [ { "scripts": [ { "type": "Probe", "fields": { "objeto": "Nadie" } } ] } ] } ] })",
            "/objects/0/children/0/scripts/0/fields/objeto: no object at 'Nadie'"},
        BadScene{
            "MissingComponent",
            R"({ "objects": [ { "name": "X" }, { "scripts": [ { "type": "Probe", "fields": { "etiqueta": "X" } } ] } ] })",
            "has no component of the needed kind"},
        BadScene{"MissingPicture", R"({ "objects": [ { "image": { "picture": "nube" } } ] })",
                 "/objects/0/image: no picture named 'nube'"},
        BadScene{"UnknownKey", R"({ "objects": [ { "nmae": "typo" } ] })", "/objects/0/nmae: unknown key"},
        BadScene{"UnknownColliderShape", R"({ "objects": [ { "collider": { "shape": "estrella" } } ] })",
                 "/objects/0/collider: shape is box or circle"},
        BadScene{"BadColour", R"({ "objects": [ { "text": { "color": [300, 0, 0] } } ] })", "/objects/0/text"},
        // Whole numbers too big for their field are refused, not wrapped into range
        // (2^32 + 32 would be a font size of 32, 2^64 - 1 an entero of -1).
        BadScene{"ColourPastTwoToThe32", R"({ "objects": [ { "text": { "color": [4294967296, 0, 0] } } ] })",
                 "/objects/0/text: colour channels are whole numbers 0 to 255"},
        BadScene{"TextSizePastTwoToThe32", R"({ "objects": [ { "text": { "size": 4294967328 } } ] })",
                 "/objects/0/text: 'size' number out of range"},
        BadScene{"HugeFractionalColumns", R"({ "objects": [ { "layout": { "columns": -1e30 } } ] })",
                 "/objects/0/layout: 'columns' expected a whole number"},
        BadScene{"DeepTemplate", kDeepTemplate.c_str(), "scene1.json: /: nested more than 64 levels deep"},
        BadScene{"DeepChildren", kDeepChildren.c_str(), "scene1.json: /: nested more than 64 levels deep"},
        BadScene{
            "IntegerFieldPastInt64",
            R"({ "objects": [ { "scripts": [ { "type": "Probe", "fields": { "entero": 18446744073709551615 } } ] } ] })",
            "/objects/0/scripts/0/fields/entero: number out of range"},
        // An enumeration takes its named values only: past the end, in a gap, below zero.
        BadScene{"EnumPastTheEnd",
                 R"({ "objects": [ { "scripts": [ { "type": "Probe", "fields": { "paso": 99 } } ] } ] })",
                 "/objects/0/scripts/0/fields/paso: 99 is not one of this field's values"},
        BadScene{"EnumInAGap", R"({ "objects": [ { "scripts": [ { "type": "Probe", "fields": { "paso": 2 } } ] } ] })",
                 "/objects/0/scripts/0/fields/paso: 2 is not one of this field's values"},
        BadScene{"EnumNegative",
                 R"({ "objects": [ { "scripts": [ { "type": "Probe", "fields": { "paso": -1 } } ] } ] })",
                 "/objects/0/scripts/0/fields/paso: -1 is not one of this field's values"},
        BadScene{"EnumPastInt",
                 R"({ "objects": [ { "scripts": [ { "type": "Probe", "fields": { "paso": 4294967296 } } ] } ] })",
                 "/objects/0/scripts/0/fields/paso: number out of range"},
        BadScene{"UnknownTemplate", R"({ "objects": [ { "use": "Nada" } ] })",
                 "/objects/0/use: no template named 'Nada'"},
        BadScene{"TemplateNameNotText", R"({ "templates": { "T": {} }, "objects": [ { "use": 5 } ] })",
                 "/objects/0/use: expected the name of a template"},
        BadScene{
            "BadOverride",
            R"({ "templates": { "T": { "text": { "size": 30 } } }, "objects": [ { "use": "T", "text": { "size": 1 } } ] })",
            "/objects/0/text: text size must be 4 to 400"},
        BadScene{"TemplatesInARing", R"({ "templates": { "T": { "use": "U" }, "U": { "use": "T" } }, "objects": [] })",
                 "templates use each other too deeply"},
        // Scenes are named by file; a number would move when a scene is put into the list.
        BadScene{
            "UnknownSceneName",
            R"({ "objects": [ { "name": "Ir", "scripts": [ { "type": "Probe", "fields": { "escena": "mapa" } } ] } ] })",
            "/objects/0/scripts/0/fields/escena: no scene named 'mapa' in the scene list (in 'Ir')"},
        BadScene{"SceneByNumber",
                 R"({ "objects": [ { "scripts": [ { "type": "Probe", "fields": { "escena": 1 } } ] } ] })",
                 "/objects/0/scripts/0/fields/escena: expected the name of a scene"},
        BadScene{"SceneWithItsExtension",
                 R"({ "objects": [ { "scripts": [ { "type": "Probe", "fields": { "escena": "scene0.json" } } ] } ] })",
                 "no scene named 'scene0.json'"},
        BadScene{"UnknownColour", R"({ "objects": [ { "name": "Titulo", "text": { "color": "rosa" } } ] })",
                 "/objects/0/text: 'color': no colour named 'rosa' in the scene list's colors (in 'Titulo')"},
        BadScene{"ColourOfTheWrongKind", R"({ "objects": [ { "image": { "color": true } } ] })",
                 "/objects/0/image: 'color' expects a colour name or [r, g, b] or [r, g, b, a]"},
        BadScene{"UnknownColourInASharedTemplate",
                 R"({ "objects": [ { "name": "X", "use": "Comun", "text": { "color": "gris" } } ] })",
                 "/objects/0/text: 'color': no colour named 'gris'"},
        BadScene{
            "RelativePathToNothing",
            R"({ "objects": [ { "name": "P", "scripts": [ { "type": "Probe", "fields": { "objeto": "./Nadie" } } ] } ] })",
            "/objects/0/scripts/0/fields/objeto: no object at './Nadie' (in 'P')"},
        BadScene{
            "UnknownOperation",
            R"({ "objects": [ { "name": "B", "button": { "onClick": [ { "target": "B", "script": "Probe", "method": "Volar" } ] }, "scripts": [ { "type": "Probe" } ] } ] })",
            "/objects/0/button/onClick/0/method: script Probe has no operation 'Volar'"}),
    [](const auto& c) { return std::string(c.param.name); });

// Overrides merge into the template: objects key by key, named children by name
// (new ones last), every other value (lists too) replaced whole.
TEST(SceneLoading, AnObjectUsingATemplateIsTheTemplateWithItsOverridesMerged) {
  EngineFixture f({R"({ "templates": {
      "Boton": { "size": [50, 60], "position": [1, 2], "text": { "text": "base", "size": 30, "bold": true },
                 "children": [ { "name": "A", "text": { "text": "a", "size": 10 } }, { "name": "B" } ] },
      "Grande": { "use": "Boton", "size": [500, 600] } },
    "objects": [
      { "name": "X", "use": "Grande", "position": [7, 8, 9], "text": { "text": "propio" },
        "button": { "onClick": [ { "script": "Probe", "method": "Pulsar" } ] }, "scripts": [ { "type": "Probe" } ],
        "children": [ { "name": "A", "text": { "size": 12 } }, { "name": "C" } ] } ] })"});
  f.engine->loadSceneNow(0);
  const engine::SceneObject& x = *f.scene().find("X");
  EXPECT_FLOAT_EQ(x.size.x, 500);
  EXPECT_FLOAT_EQ(x.position.z, 9);
  const auto* text = x.getComponent<engine::Text>();
  EXPECT_EQ(text->text(), "propio");
  EXPECT_EQ(text->fontSize, 30);
  EXPECT_TRUE(text->bold);
  ASSERT_EQ(x.childCount(), 3U);
  EXPECT_EQ(x.child(0)->name(), "A");
  EXPECT_EQ(x.child(0)->getComponent<engine::Text>()->text(), "a");
  EXPECT_EQ(x.child(0)->getComponent<engine::Text>()->fontSize, 12);
  EXPECT_EQ(x.child(1)->name(), "B");
  EXPECT_EQ(x.child(2)->name(), "C");
  // The binding names no target: the button's own object.
  journal().clear();
  x.getComponent<engine::Button>()->click();
  EXPECT_EQ(journal(), (std::vector<std::string>{"X.click"}));
}

// A named reference and an array give the same value; the list's colours and
// templates serve every scene file.
struct GoodValue {
  const char* name;
  // Spliced into the object P after its name, so it must be a list of JSON members with no comma
  // at either end.
  const char* fields;  // of a Probe, and a text colour
  // Members for the scene's own templates object; empty when it has none.
  const char* templates;
  // The position in the scene list that the field escena should end up with.
  int scene;
  // The colour expected on P's text, with its alpha.
  engine::Color colour;
};

// Each case is one way of writing a scene name and a colour, with the values it must give.
class NamedValues : public ::testing::TestWithParam<GoodValue> {};

TEST_P(NamedValues, AreReadAsTheirValues) {
  // For the SharedTemplate case this gives an empty templates object and one object that begins
  // "name": "P", "use": "Comun".
  const std::string scene = std::string(R"({ "templates": { )") + GetParam().templates +
                            R"( }, "objects": [ { "name": "P", )" + GetParam().fields + " } ] }";
  // The two empty scenes exist so that the names scene1 and scene2 can be found in the list.
  EngineFixture f({scene, R"({ "objects": [] })", R"({ "objects": [] })"}, {}, kListKeys);
  f.engine->loadSceneNow(0);
  const engine::SceneObject& p = *f.scene().find("P");
  // A scene's name is its file name without the extension, so "scene2" gives index 2.
  EXPECT_EQ(p.getComponent<Probe>()->escena.index, GetParam().scene);
  EXPECT_EQ(p.getComponent<engine::Text>()->color, GetParam().colour);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NamedValues,
    ::testing::Values(
        GoodValue{
            "NamedSceneAndColour",
            R"("text": { "color": "azul" }, "scripts": [ { "type": "Probe", "fields": { "escena": "scene2" } } ])",
            "",
            2,
            {40, 40, 110, 255}},
        GoodValue{
            "NamedColourWithoutAlpha",
            R"("text": { "color": "tenue" }, "scripts": [ { "type": "Probe", "fields": { "escena": "scene0" } } ])",
            "",
            0,
            {90, 90, 110, 255}},
        GoodValue{
            "ColourAsArray",
            R"("text": { "color": [1, 2, 3] }, "scripts": [ { "type": "Probe", "fields": { "escena": "scene1" } } ])",
            "",
            1,
            {1, 2, 3, 255}},
        GoodValue{"SharedTemplate",
                  R"("use": "Comun", "scripts": [ { "type": "Probe", "fields": { "escena": "scene1" } } ])",
                  "",
                  1,
                  {40, 40, 110, 255}},
        GoodValue{
            "OwnTemplateBeforeTheShared",
            R"("use": "Comun")",
            R"("Comun": { "text": { "color": [9, 9, 9] }, "scripts": [ { "type": "Probe", "fields": { "escena": "scene2" } } ] })",
            2,
            {9, 9, 9, 255}}),
    [](const auto& c) { return std::string(c.param.name); });

// A scene put into the list moves the indices after it; a reference by name goes
// where it went before.
TEST(SceneLoading, ASceneInsertedIntoTheListDoesNotMoveANamedReference) {
  EngineFixture f(
      {R"({ "objects": [ { "name": "P", "scripts": [ { "type": "Probe", "fields": { "escena": "scene1" } } ] } ] })",
       R"({ "name": "destino", "objects": [] })"});
  f.engine->loadSceneNow(0);
  EXPECT_EQ(f.scene().find("P")->getComponent<Probe>()->escena.index, 1);
  f.assets.write("scenes/nueva.json", R"({ "name": "nueva", "objects": [] })");
  f.assets.write("scenes/index.json", R"({ "scenes": [ "scene0.json", "nueva.json", "scene1.json" ] })");
  f.engine->loadSceneList();
  f.engine->loadSceneNow(0);
  const int index = f.scene().find("P")->getComponent<Probe>()->escena.index;
  EXPECT_EQ(index, 2);
  f.engine->loadSceneNow(index);
  EXPECT_EQ(f.scene().name(), "destino");
}

// A script builds a screen from a template of the scene list as from one of its own file.
TEST(SceneLoading, AScriptBuildsASharedTemplate) {
  // The scene file has no templates of its own, so Comun can only come from the list.
  EngineFixture f({R"({ "objects": [ { "name": "Padre" } ] })"}, {}, kListKeys);
  f.engine->loadSceneNow(0);
  // An ASSERT, because the rest of the test builds this template.
  ASSERT_TRUE(f.scene().hasTemplate("Comun"));
  EXPECT_FALSE(f.scene().hasTemplate("Nada"));
  engine::SceneObject& built = f.scene().instantiate("Comun", *f.scene().find("Padre"));
  EXPECT_EQ(built.getComponent<engine::Text>()->text(), "comun");
  // The template says "azul", so the list's colour names work in templates built at run time too.
  EXPECT_EQ(built.getComponent<engine::Text>()->color, (engine::Color{40, 40, 110, 255}));
}

TEST(SceneLoading, AControlLoadsASceneByName) {
  EngineFixture f({R"({ "name": "primera", "objects": [] })", R"({ "name": "segunda", "objects": [] })"});
  f.engine->loadSceneNow(0);
  // Only a request, like the overload that takes a number; the frame after it changes the scene.
  f.engine->loadScene("scene1");
  f.frames(1);
  EXPECT_EQ(f.scene().name(), "segunda");
  engine::log::Capture log;
  // An unknown name does not throw here. It ends up in the log, and the current scene stays.
  f.engine->loadScene("mapa");
  f.frames(1);
  EXPECT_EQ(f.scene().name(), "segunda");
  EXPECT_TRUE(log.contains(engine::LogLevel::Error, "no scene named 'mapa'"));
}

// "./" paths start at the object whose script or button is set up, so one template
// serves many objects; scripts of a template merge with an object's by type, new
// children go where the override puts them, and the record of the load names each
// object from the top of the file.
TEST(SceneLoading, TemplateScriptsReachTheirOwnChildrenAndMergeByType) {
  // A uses Diana unchanged. B gives its Probe another entero and lists three children, of which
  // only Barra has a counterpart in the template.
  EngineFixture f({R"({ "templates": {
      "Diana": { "button": { "onClick": [ { "target": "./Barra", "script": "Probe", "method": "Pulsar" } ] },
                 "scripts": [ { "type": "Probe", "fields": { "objeto": "./Barra", "entero": 1 } } ],
                 "children": [ { "name": "Barra", "scripts": [ { "type": "Probe" } ] } ] } },
    "objects": [ { "name": "Grupo", "children": [
      { "name": "A", "use": "Diana" },
      { "name": "B", "use": "Diana", "scripts": [ { "type": "Probe", "fields": { "entero": 2 } } ],
        "children": [ { "name": "Antes" }, { "name": "Barra", "size": [5, 5] }, { "name": "Despues" } ] } ] } ] })"});
  const auto file = (f.assets / "scenes/scene0.json").string();
  // The scene is built by hand beside the engine's own, because the test needs the loader's record
  // as well as the scene.
  engine::Scene scene(*f.engine, "prueba", file);
  engine::SceneLoader::Record record;
  engine::SceneLoader loader(scene, file);
  // Must be set before loadDocument(), so that the fields are recorded as they are set.
  loader.recordInto(&record);
  loader.loadDocument(engine::SceneLoader::readJsonFile(file));
  const auto* a = scene.find("Grupo/A")->getComponent<Probe>();
  const auto* b = scene.find("Grupo/B")->getComponent<Probe>();
  // One text in the template, "./Barra", gives each object its own child.
  EXPECT_EQ(a->objeto, scene.find("Grupo/A/Barra"));
  EXPECT_EQ(b->objeto, scene.find("Grupo/B/Barra"));
  EXPECT_EQ(a->entero, 1);
  // B changes only entero. Its objeto, checked above, still comes from the template, so the fields
  // of the two Probe entries were merged one by one.
  EXPECT_EQ(b->entero, 2);
  std::size_t probes = 0;
  // Adds one for each component of B that is a Probe, since true counts as 1.
  for (const auto& c : scene.find("Grupo/B")->components()) probes += dynamic_cast<const Probe*>(c.get()) != nullptr;
  EXPECT_EQ(probes, 1U) << "the object's Probe is the template's, not a second";
  // A binding's "./" target starts at the button's own object.
  journal().clear();
  // The button is on A and the journal names Barra, so the operation ran on the target and not on
  // the button's object.
  scene.find("Grupo/A")->getComponent<engine::Button>()->click();
  EXPECT_EQ(journal(), (std::vector<std::string>{"Barra.click"}));
  // A new child listed before one of the template's goes before it.
  const engine::SceneObject& grupoB = *scene.find("Grupo/B");
  // Three and not four: the Barra in the override is the template's Barra, which also takes the
  // size of 5 checked below.
  ASSERT_EQ(grupoB.childCount(), 3U);
  EXPECT_EQ(grupoB.child(0)->name(), "Antes");
  EXPECT_EQ(grupoB.child(1)->name(), "Barra");
  EXPECT_FLOAT_EQ(grupoB.child(1)->size.x, 5);
  // Listed after Barra in the override, so it follows it here.
  EXPECT_EQ(grupoB.child(2)->name(), "Despues");
  std::vector<std::string> objects;
  // The record also holds the entero fields, so only those named objeto are picked out.
  for (const auto& field : record.fields) {
    if (field.name == "objeto") objects.push_back(field.value);
  }
  // The values are JSON text with quotes. They hold the full path and not the "./Barra" of the
  // file, in the order in which the objects were loaded.
  EXPECT_EQ(objects, (std::vector<std::string>{R"("Grupo/A/Barra")", R"("Grupo/B/Barra")"}));
}

TEST(SceneLoading, SharedPartsAreAddedAfterTheScenesOwnObjects) {
  EngineFixture f({R"({ "objects": [ { "name": "Propio" } ], "include": [ "parts/figuras.json" ] })",
                   R"({ "objects": [], "include": [ "../fuera.json" ] })",
                   R"({ "objects": [], "include": [ "parts/rota.json" ] })"});
  f.assets.write(
      "scenes/parts/figuras.json",
      R"({ "objects": [ { "name": "1", "scripts": [ { "type": "Probe", "fields": { "objeto": "Propio" } } ] } ] })");
  f.assets.write("scenes/parts/rota.json", R"({ "objects": [ { "nombre": "x" } ] })");
  f.engine->loadSceneNow(0);
  ASSERT_EQ(f.scene().roots().size(), 2U);
  EXPECT_EQ(f.scene().roots()[1]->name(), "1");
  EXPECT_EQ(f.scene().find("1")->getComponent<Probe>()->objeto, f.scene().find("Propio"));
  EXPECT_THROW(f.engine->loadSceneNow(1), engine::SceneError);
  try {
    f.engine->loadSceneNow(2);
    FAIL();
  } catch (const engine::SceneError& e) {
    EXPECT_NE(std::string(e.what()).find("rota.json: /objects/0/nombre: unknown key"), std::string::npos) << e.what();
  }
}

TEST(SceneLoading, ADeeplyNestedPartIsRefusedNamingThePart) {
  EngineFixture f({R"({ "objects": [], "include": [ "parts/honda.json" ] })"});
  // The scene file itself is flat, so the limit on depth has to be applied to the part as it is
  // read.
  f.assets.write("scenes/parts/honda.json", R"({ "objects": [ )" + nestedChildren(50000) + " ] }");
  try {
    f.engine->loadSceneNow(0);
    FAIL() << "the scene was accepted";
  } catch (const engine::SceneError& e) {
    // The path is a bare "/", the whole file, and not the place where the limit was passed.
    EXPECT_NE(std::string(e.what()).find("honda.json: /: nested more than 64 levels deep"), std::string::npos)
        << e.what();
  }
}

TEST(SceneLoading, AMissingSceneFileOrIndexIsAnError) {
  EngineFixture f({R"({ "objects": [] })"});
  // The file goes after the fixture has set up its list, so the list still names a scene that can
  // no longer be read.
  std::filesystem::remove(f.assets / "scenes/scene0.json");
  EXPECT_THROW(f.engine->loadSceneNow(0), engine::SceneError);
  // The list has one entry, so 7 is past its end, and that is the same kind of error as a missing
  // file.
  EXPECT_THROW(f.engine->loadSceneNow(7), engine::SceneError);
}

TEST(SceneLoading, ABrokenSceneListIsAnError) {
  EngineFixture f;
  f.assets.write("scenes/index.json", R"({ "scenes": [ "../fuera.json" ] })");
  EXPECT_THROW(f.engine->loadSceneList(), engine::SceneError);
  f.assets.write("scenes/index.json", "[");
  EXPECT_THROW(f.engine->loadSceneList(), engine::SceneError);
  // Names are files: a scene listed twice, or a file that is no .json, has no one name.
  for (const char* list :
       {R"({ "scenes": [ "a.json", "a.json" ] })", R"({ "scenes": [ "a.txt" ] })",
        R"({ "scenes": [ "a.json" ], "colors": { "rojo": [300, 0, 0] } })",
        R"({ "scenes": [ "a.json" ], "colors": [ 1 ] })", R"({ "scenes": [ "a.json" ], "templates": { "T": 3 } })",
        R"({ "scenes": [ "a.json" ], "escenas": [] })"}) {
    f.assets.write("scenes/index.json", list);
    EXPECT_THROW(f.engine->loadSceneList(), engine::SceneError) << list;
  }
}

TEST(SceneLoading, ASceneThatFailsToLoadLaterIsLoggedAndTheOldSceneGoesOn) {
  EngineFixture f({R"({ "name": "buena", "objects": [] })", "{ nope"});
  f.engine->loadSceneNow(0);
  // Does not throw for the broken file. The failure comes up in the frame below and is dealt with
  // inside it, so it does not leave frames() either.
  f.engine->loadScene(1);
  f.frames(1);
  EXPECT_EQ(f.scene().name(), "buena");
}

// A damaged scene met during play: the logged line names the file that was being
// loaded, then the key and the list item that are wrong and why.
TEST(SceneLoading, ADamagedSceneIsLoggedNamingTheFileTheKeyAndTheItem) {
  EngineFixture f({R"({ "name": "buena", "objects": [] })",
                   R"({ "objects": [ { "scripts": [ { "type": "Probe", "fields": { "lista": [1, "dos"] } } ] } ] })"});
  f.engine->loadSceneNow(0);
  try {
    f.engine->loadSceneNow(1);
    FAIL() << "the scene was accepted";
  } catch (const engine::SceneError& e) {
    EXPECT_EQ(e.call(), (f.assets / "scenes/scene1.json").string());
    EXPECT_EQ(e.detail().find("/objects/0/scripts/0/fields/lista: item 1: expected a number"), 0U) << e.detail();
  }
  engine::log::Capture log;
  f.engine->loadScene(1);
  f.frames(1);
  EXPECT_TRUE(log.contains(
      engine::LogLevel::Error,
      (f.assets / "scenes/scene1.json").string() + ": /objects/0/scripts/0/fields/lista: item 1: expected a number"))
      << (log.lines().empty() ? std::string("no line") : log.lines().back().text);
}

TEST(SceneFiles, EveryFileOfTheListIsCheckedAtStartUpNamingTheBrokenOne) {
  // Two good scenes stand before the broken one, so the check must go on past the first files to
  // find it.
  EngineFixture f({R"({ "name": "buena", "objects": [] })", R"({ "name": "tambien", "objects": [] })",
                   R"({ "objects": [ { "name": )"});
  try {
    f.engine->checkSceneFiles();
    FAIL() << "the broken third scene passed";
  } catch (const engine::SceneError& e) {
    EXPECT_NE(std::string(e.what()).find("scene2.json"), std::string::npos) << e.what();
  }
  // The good scenes were read as well, yet none of them became the current scene.
  EXPECT_EQ(f.engine->scene(), nullptr) << "a check starts no scene";
}

TEST(SceneFiles, ALoadThatFailsDuringPlayIsTriedOnceAndThePlayerStaysWhereTheyAre) {
  EngineFixture f({R"({ "name": "mapa", "objects": [] })", R"({ "name": "nivel", "objects": [] })"});
  // Passes, because both files are still whole; the second is broken only afterwards, so the
  // failure comes up during play.
  f.engine->checkSceneFiles();
  f.engine->loadSceneNow(0);
  f.assets.write("scenes/scene1.json", "{ \"objects\": [ ");
  engine::log::Capture log;
  // A target keeps asking while the figure rests on it, every frame.
  for (int frame = 0; frame < 60; ++frame) {
    // The first request fails and marks scene 1 as failed. The 59 that follow are passed over, so
    // the file is not read and logged again in every frame.
    f.engine->loadScene(1);
    f.engine->tick(0.02F);
  }
  std::size_t errors = 0;
  // Counts only lines of the Error level, so other messages do not disturb the result.
  for (const auto& line : log.lines()) errors += line.level == engine::LogLevel::Error ? 1 : 0;
  EXPECT_EQ(errors, 1U);
  // Tells a caller that asking for this scene again is of no use for now.
  EXPECT_TRUE(f.engine->sceneLoadFailed(1));
  EXPECT_EQ(f.scene().name(), "mapa");

  // Once the file is mended, a load from another scene tries it again.
  f.assets.write("scenes/scene1.json", R"({ "name": "nivel", "objects": [] })");
  // The mark on scene 1 does not outlast this load, so the request below is carried out and finds
  // the mended file.
  f.engine->loadSceneNow(0);
  f.engine->loadScene(1);
  f.engine->tick(0.02F);
  EXPECT_EQ(f.scene().name(), "nivel");
}

}  // namespace
}  // namespace mesarion::testing
