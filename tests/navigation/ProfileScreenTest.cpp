// The profile screen and the menu's "who is playing" control on the real scenes,
// used with figures alone (TUIO frames), as a class of children uses them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/PlayerKeys.h"
#include "data/Profiles.h"
#include "engine/sdl/Renderer.h"
#include "store/DataFolderLock.h"
#include "engine/Scene.h"
#include "navigation/DwellSelector.h"
#include "navigation/ProfileSwitch.h"
#include "navigation/SeleccionPerfil.h"
#include "sim/VirtualTable.h"
#include "TableFixture.h"

namespace mesarion::testing {
namespace {

// A class of thirty, with the long names a class has: several words, and one word
// wider than a tile at the name's set size.
const std::vector<std::string> kClass = {"Ana",
                                         "Beto",
                                         "Carla",
                                         "Dani",
                                         "Elena",
                                         "Fabio",
                                         "Gala",
                                         "Hugo",
                                         "Irene",
                                         "Jorge",
                                         "Karen",
                                         "Lucas",
                                         "María Guadalupe Fernández",
                                         "Maximiliano",
                                         "Nora",
                                         "Olga",
                                         "Paula",
                                         "Quique",
                                         "Rosa",
                                         "Sergio",
                                         "Tania",
                                         "Ulises",
                                         "Valentina",
                                         "Wenceslao Bartolomé",
                                         "Ximena",
                                         "Yago",
                                         "Zoe",
                                         "Bruno",
                                         "Luz",
                                         "Mateo"};

constexpr std::size_t kAvatars = 5;
constexpr std::size_t kSigns = 8;

class ProfileScreen : public TableFixture {
 protected:
  ProfileScreen() : profile{std::string(data::kMainProfile), data.path()}, chooser(*engine, profile) {
    engine->services().provide<data::Profile>(&profile);
    engine->services().provide<navigation::ProfileSwitch>(&chooser);
  }
  std::filesystem::path folderOf(const std::string& name) const { return data::profileFolder(data.path(), name); }
  void makeProfile(const std::string& name, std::optional<int> avatar = std::nullopt) {
    std::filesystem::create_directories(folderOf(name));
    if (avatar) engine::Settings(folderOf(name) / engine::Settings::kFileName).set(data::keys::idAvatar, *avatar);
  }
  // The class, every third child with an avatar applied in the store.
  void makeClass() {
    for (const std::string& name : kClass) makeProfile(name, appliedOf(name));
  }
  static std::optional<int> appliedOf(const std::string& name) {
    const auto at = std::find(kClass.begin(), kClass.end(), name);
    if (at == kClass.end()) return std::nullopt;
    const auto i = static_cast<std::size_t>(at - kClass.begin());
    return i % 3 == 0 ? std::optional<int>(static_cast<int>(i / 3 % 5)) : std::nullopt;
  }

  navigation::SeleccionPerfil& screen() {
    auto* s = scene().findScript<navigation::SeleccionPerfil>();
    if (s == nullptr) throw std::runtime_error("no profile screen");
    return *s;
  }
  // The targets the screen made, page after page.
  std::vector<engine::SceneObject*> targets() {
    std::vector<engine::SceneObject*> found;
    for (auto* page : screen().paginasHechas()) {
      for (const auto& t : page->children()) found.push_back(t.get());
    }
    return found;
  }
  static const std::string& nameOn(const engine::SceneObject& target) {
    return target.getComponent<navigation::BotonPerfil>()->perfil;
  }
  static engine::SceneObject& nameText(engine::SceneObject& target) { return *target.child(2); }
  static std::string pictureOn(const engine::SceneObject& target) {
    return target.child(1)->getComponent<engine::Image>()->picture.name;
  }
  static std::string signOn(const engine::SceneObject& target) {
    return target.findChild("Signo")->getComponent<engine::Image>()->picture.name;
  }
  // The picture number the child's settings keep.
  std::int64_t numberOf(const std::string& name) const {
    return queryInt(folderOf(name) / engine::Settings::kFileName,
                    "SELECT value FROM settings WHERE key = '" + std::string(data::kPictureKey) + "'");
  }
  // What the screen must show for a child with that number: the applied avatar,
  // else the one the number gives; the sign the number gives.
  static std::pair<std::string, std::string> expected(std::int64_t number, std::optional<int> applied) {
    const auto n = static_cast<std::size_t>(number);
    const std::size_t avatar = applied ? static_cast<std::size_t>(*applied) : n % kAvatars;
    const char* signs[kSigns] = {"sol", "luna", "flor", "pez", "arbol", "barco", "pelota", "manzana"};
    return {"avatar-" + std::to_string(avatar + 1), std::string("signo-") + signs[n / kAvatars % kSigns]};
  }
  // The page that holds the child's target, and the target.
  std::pair<int, engine::SceneObject*> find(const std::string& name) {
    const auto& pages = screen().paginasHechas();
    for (std::size_t p = 0; p < pages.size(); ++p) {
      for (const auto& t : pages[p]->children()) {
        if (nameOn(*t) == name) return {static_cast<int>(p), t.get()};
      }
    }
    return {-1, nullptr};
  }

  engine::Renderer& draw(const char* picture = nullptr) {
    if (!renderer_) renderer_ = std::make_unique<engine::Renderer>(MESARION_BUILD_ASSETS, engine::Renderer::Options{});
    renderer_->drawScene(scene());
    if (const char* dir = std::getenv("MESARION_WRITE_SCREENSHOTS"); dir != nullptr && picture != nullptr) {
      renderer_->savePng(std::filesystem::path(dir) / (std::string(picture) + ".png"));
    }
    return *renderer_;
  }

  data::Profile profile;
  navigation::ProfileSwitch chooser;

 private:
  std::unique_ptr<engine::Renderer> renderer_;
};

TEST_F(ProfileScreen, ShowsEveryProfileWithItsNameAndPicture) {
  makeProfile("ana", 2);
  makeProfile("beto");
  engine->loadSceneNow(kProfiles);
  const auto made = targets();
  ASSERT_EQ(made.size(), 3U);
  std::vector<std::string> names;
  for (auto* t : made) names.push_back(nameOn(*t));
  EXPECT_EQ(names, (std::vector<std::string>{"principal", "ana", "beto"}));
  EXPECT_EQ(pictureOn(*made[1]), "avatar-3");
  // In list order, the numbers 0, 1, 2: three animals, each with the first sign.
  EXPECT_EQ(numberOf("beto"), 2);
  EXPECT_EQ(pictureOn(*made[2]), "avatar-3");
  EXPECT_EQ(signOn(*made[1]), "signo-sol");
  EXPECT_EQ(nameText(*made[1]).getComponent<engine::Text>()->text(), "ana");
  // One page: nothing to turn, no page signs.
  EXPECT_FALSE(shown("Anterior"));
  EXPECT_FALSE(shown("Siguiente"));
  EXPECT_EQ(text("Paginas"), "");
}

// Every child of the class reaches their own target with a figure, turning the
// pages with a figure too, and then plays as themselves.
TEST_F(ProfileScreen, EveryChildOfAClassOfThirtyChoosesThemselvesByFigure) {
  makeClass();
  const std::vector<std::string> listed = data::listProfiles(data.path());
  ASSERT_EQ(listed.size(), kClass.size() + 1) << "the main profile and the class";
  for (const std::string& name : listed) {
    SCOPED_TRACE(name);
    engine->loadSceneNow(kProfiles);
    frames(1);
    ASSERT_EQ(targets().size(), listed.size());
    const int page = find(name).first;
    ASSERT_GE(page, 0) << "no target for " << name;
    while (screen().pagina() < page) {
      const int before = screen().pagina();
      ASSERT_TRUE(use("Siguiente", 2, [&] { return screen().pagina() == before + 1; }));
    }
    EXPECT_EQ(text("Paginas"), page == 0 ? "● ○ ○" : page == 1 ? "○ ● ○" : "○ ○ ●");
    restFigureOn(*find(name).second, 1);
    ASSERT_TRUE(waitForScene(kMenu, kDwellFrames));
    liftFigures();
    frame();
    EXPECT_EQ(profile.name, name);
    EXPECT_EQ(engine->platform().dataFolder(), folderOf(name));
  }
}

// The pages turn back as well as on; a figure still on the arrow after a turn
// turns no further, and the mouse turns them too.
TEST_F(ProfileScreen, PagesTurnBothWaysOncePerRestAndByClick) {
  makeClass();
  engine->loadSceneNow(kProfiles);
  frames(1);
  ASSERT_EQ(screen().paginas(), 3);
  EXPECT_FALSE(shown("Anterior"));
  restFigureOn("Siguiente", 3);
  ASSERT_TRUE(runUntil([&] { return screen().pagina() == 1; }, kDwellFrames));
  frames(2 * kDwellFrames);
  draw("perfiles-pagina-2");
  EXPECT_EQ(screen().pagina(), 1) << "one rest, one page";
  liftFigures();
  frame();
  EXPECT_TRUE(shown("Anterior"));
  ASSERT_TRUE(use("Anterior", 3, [&] { return screen().pagina() == 0; }));
  ASSERT_TRUE(click("Siguiente"));
  ASSERT_TRUE(click("Siguiente"));
  EXPECT_EQ(screen().pagina(), 2);
  EXPECT_FALSE(shown("Siguiente")) << "no page after the last";
  // A scene's step of any size stops at the first or last page.
  screen().pasarPagina(std::numeric_limits<int>::min());
  EXPECT_EQ(screen().pagina(), 0);
  screen().pasarPagina(std::numeric_limits<int>::max());
  EXPECT_EQ(screen().pagina(), 2);
  // Only the page on show is there for a figure.
  for (int p = 0; p < screen().paginas(); ++p) {
    EXPECT_EQ(screen().paginasHechas()[static_cast<std::size_t>(p)]->shownOnScreen(), p == 2);
  }
}

// On every page, each target a figure can rest on, and each tile's picture and
// name, lie on the canvas and left of the virtual table's tray, and a figure on
// one target touches no other.
TEST_F(ProfileScreen, NoTargetLiesUnderTheVirtualTablesTray) {
  makeClass();
  engine->loadSceneNow(kProfiles);
  frames(1);
  const float trayLeft = engine::Engine::kCanvasWidth - sim::VirtualTable::kTrayWidth;
  const engine::Vec2 figure = object("1").getComponent<engine::Collider>()->size;
  for (int page = 0; page < screen().paginas(); ++page) {
    screen().mostrarPagina(page);
    int checked = 0;
    std::vector<std::pair<std::string, engine::Rect>> areas;
    scene().forEachObject([&](engine::SceneObject& o) {
      const auto* collider = o.getComponent<engine::Collider>();
      if (collider == nullptr || o.getComponent<navigation::DwellSelector>() == nullptr || !o.shownOnScreen()) {
        return;
      }
      ++checked;
      areas.emplace_back(o.name(), collider->worldBounds());
      const engine::Rect area = collider->worldBounds();
      EXPECT_LT(area.right, trayLeft) << o.name() << " on page " << page;
      EXPECT_GE(area.left, 0.0F) << o.name();
      EXPECT_GE(area.bottom, 0.0F) << o.name();
      EXPECT_LE(area.top, engine::Engine::kCanvasHeight) << o.name();
      // What the target shows is clear of the tray as well.
      for (const auto& part : o.children()) EXPECT_LT(part->worldRect().right, trayLeft) << o.name();
    });
    EXPECT_GE(checked, 2) << "page " << page << " has targets";
    for (std::size_t a = 0; a < areas.size(); ++a) {
      for (std::size_t b = a + 1; b < areas.size(); ++b) {
        const engine::Rect& p = areas[a].second;
        const engine::Rect& q = areas[b].second;
        const bool apart = std::max(p.left, q.left) - std::min(p.right, q.right) > figure.x ||
                           std::max(p.bottom, q.bottom) - std::min(p.top, q.top) > figure.y;
        EXPECT_TRUE(apart) << areas[a].first << " and " << areas[b].first << " on page " << page
                           << ": a figure between them touches both";
      }
    }
  }
}

// A long name is drawn whole inside its tile: wrapped between words, and set
// smaller until it fits, never broken inside a word nor over its neighbours.
TEST_F(ProfileScreen, ALongNameFitsItsTileWhole) {
  makeClass();
  engine->loadSceneNow(kProfiles);
  frames(1);
  engine::Renderer& renderer = draw();
  for (const std::string name : {"María Guadalupe Fernández", "Maximiliano", "Wenceslao Bartolomé", "Ana"}) {
    SCOPED_TRACE(name);
    engine::SceneObject* tile = find(name).second;
    ASSERT_NE(tile, nullptr);
    screen().mostrarPagina(find(name).first);
    engine::SceneObject& label = nameText(*tile);
    const auto& widget = *label.getComponent<engine::Text>();
    const engine::Rect box = label.worldRect();
    EXPECT_LE(box.width(), tile->worldRect().width()) << "the name's place is within its tile";
    const engine::Renderer::FittedText drawn = renderer.fittedText(label);
    ASSERT_GT(drawn.fontSize, 0);
    EXPECT_LE(drawn.size.y, box.height()) << "taller than its place under the picture";
    // Every word whole on its line, at the size it was set at.
    const auto measure = [&](const std::string& s, int size) {
      return renderer.drawText(s, 0, 0, size, widget.color, engine::TextAlign::Left, widget.bold);
    };
    for (std::size_t start = 0; start < name.size();) {
      const std::size_t end = std::min(name.find(' ', start), name.size());
      const std::string word = name.substr(start, end - start);
      EXPECT_LE(measure(word, drawn.fontSize).x, box.width()) << word << " at " << drawn.fontSize;
      start = end + 1;
    }
    const engine::Vec2 oneLine = measure(name, widget.fontSize);
    if (name == "Maximiliano") {
      EXPECT_GT(oneLine.x, box.width()) << "the case needs a word wider than the tile at the set size";
      EXPECT_LT(drawn.fontSize, widget.fontSize);
      EXPECT_LT(drawn.size.y, 1.5F * measure(name, drawn.fontSize).y) << "the word was broken over two lines";
    }
    if (name == "Ana") {
      EXPECT_EQ(drawn.fontSize, widget.fontSize) << "a short name keeps its size";
    }
    EXPECT_GE(drawn.fontSize, 16) << "still big enough to read";
  }
}

// Each child's tile shows their own picture: the avatar applied in the store, or
// the one their number gives, and their sign; read once, when the screen starts.
TEST_F(ProfileScreen, EachTileShowsThatChildsPicture) {
  makeClass();
  engine->loadSceneNow(kProfiles);
  frames(1);
  std::map<std::string, std::int64_t> numbers;
  for (const std::string& name : kClass) numbers[name] = numberOf(name);
  // Read once: the files going away later changes nothing on the screen.
  std::filesystem::remove_all(data.path() / data::kProfilesFolder);
  for (int page = 0; page < screen().paginas(); ++page) {
    screen().mostrarPagina(page);
    frames(1);
    for (const auto& t : screen().paginasHechas()[static_cast<std::size_t>(page)]->children()) {
      const std::string& name = nameOn(*t);
      if (name == data::kMainProfile) continue;
      const auto [avatar, sign] = expected(numbers.at(name), appliedOf(name));
      EXPECT_EQ(pictureOn(*t), avatar) << name;
      EXPECT_EQ(signOn(*t), sign) << name;
    }
  }
}

// No two children of a class of thirty (and the main profile) look alike, and a
// child's picture stays as classmates join.
TEST_F(ProfileScreen, NoTwoChildrenLookAlikeAndEachKeepsTheirPicture) {
  for (const std::string& name : kClass) makeProfile(name);
  engine->loadSceneNow(kProfiles);
  frames(1);
  std::map<std::string, std::pair<std::string, std::string>> before;
  std::set<std::pair<std::string, std::string>> looks;
  for (auto* t : targets()) {
    before[nameOn(*t)] = {pictureOn(*t), signOn(*t)};
    looks.insert(before[nameOn(*t)]);
  }
  EXPECT_EQ(looks.size(), kClass.size() + 1) << "two children share avatar and sign";

  // Aarón comes first in the list now, and is given the number nobody has.
  makeProfile("Aarón");
  engine->loadSceneNow(kProfiles);
  frames(1);
  for (auto* t : targets()) {
    const std::pair<std::string, std::string> now{pictureOn(*t), signOn(*t)};
    if (nameOn(*t) == "Aarón") {
      EXPECT_EQ(numberOf("Aarón"), static_cast<std::int64_t>(kClass.size() + 1));
      EXPECT_EQ(looks.count(now), 0U) << "the newcomer looks like a classmate";
    } else {
      EXPECT_EQ(now, before.at(nameOn(*t))) << nameOn(*t) << "'s picture changed";
    }
  }
}

TEST_F(ProfileScreen, TheMenuShowsWhoPlaysAndLeadsBackToTheProfileScreenByFigure) {
  makeProfile("ana", 2);
  makeProfile("Wenceslao Bartolomé");
  chooser.use("ana");
  engine->loadSceneNow(kMenu);
  frames(1);
  ASSERT_TRUE(shown("QuienJuega"));
  EXPECT_EQ(text("QuienJuega/Nombre"), "ana");
  EXPECT_EQ(object("QuienJuega/Icono").getComponent<engine::Image>()->picture.name, "avatar-3");
  // Never seen on the profile screen, ana is given her number among the class here.
  EXPECT_EQ(object("QuienJuega/Signo").getComponent<engine::Image>()->picture.name,
            expected(numberOf("ana"), 2).second);
  restFigureOn("QuienJuega", 4);
  ASSERT_TRUE(waitForScene(kProfiles, kDwellFrames));
  liftFigures();
  frame();

  // Another child, with no avatar yet, is shown as the profile screen shows them.
  engine::SceneObject& tile = *find("Wenceslao Bartolomé").second;
  const std::string avatar = pictureOn(tile);
  const std::string sign = signOn(tile);
  restFigureOn(tile, 5);
  ASSERT_TRUE(waitForScene(kMenu, kDwellFrames));
  liftFigures();
  frames(2);
  EXPECT_EQ(text("QuienJuega/Nombre"), "Wenceslao Bartolomé");
  EXPECT_EQ(object("QuienJuega/Icono").getComponent<engine::Image>()->picture.name, avatar);
  EXPECT_EQ(object("QuienJuega/Signo").getComponent<engine::Image>()->picture.name, sign);
  engine::Renderer& renderer = draw();
  const engine::Renderer::FittedText drawn = renderer.fittedText(object("QuienJuega/Nombre"));
  EXPECT_LE(drawn.size.y, object("QuienJuega/Nombre").worldRect().height());
  EXPECT_GE(drawn.fontSize, 16);
  ASSERT_TRUE(click("QuienJuega"));
  ASSERT_TRUE(waitForScene(kProfiles, 2));
}

// Starting over wipes a child's money and avatar in use, not who they are.
TEST_F(ProfileScreen, StartingOverKeepsTheChildsSign) {
  makeProfile("ana", 2);
  makeProfile("beto");
  engine->loadSceneNow(kProfiles);
  frames(1);
  const std::string sign = signOn(*find("beto").second);
  restFigureOn(*find("beto").second);
  ASSERT_TRUE(waitForScene(kMenu, kDwellFrames));
  engine->settings().set(data::keys::DineroUsuario, 300);
  engine->loadSceneNow(kReset);
  frames(1);
  EXPECT_FALSE(engine->settings().has(data::keys::DineroUsuario));
  // A newcomer who would take a number left free must not take beto's.
  makeProfile("Aarón");
  engine->loadSceneNow(kProfiles);
  frames(1);
  EXPECT_EQ(signOn(*find("beto").second), sign);
  EXPECT_EQ(numberOf("beto"), 2);
}

TEST_F(ProfileScreen, AloneAtTheTableTheMenuHasNobodyElseToChoose) {
  engine->loadSceneNow(kMenu);
  frames(1);
  EXPECT_FALSE(shown("QuienJuega"));
}

// The chosen child's settings report a failed save as the first ones do: the notice
// on screen, and the game goes on.
TEST_F(ProfileScreen, AFailedSaveAfterTheSwitchIsANoticeNotAnError) {
  chooser.use("ana");
  engine->settings().connection().exec("PRAGMA query_only = ON");
  EXPECT_FALSE(engine->settings().set(data::keys::DineroUsuario, 20));
  EXPECT_FALSE(engine->storageStatus().saving());
  EXPECT_EQ(engine->storageStatus().failures(), 1);
}

TEST_F(ProfileScreen, AFigureRestingOnAProfilePlaysAsThatChild) {
  makeProfile("ana", 2);
  engine->settings().set(data::keys::DineroUsuario, 500);
  engine->loadSceneNow(kProfiles);
  frames(1);
  restFigureOn(*find("ana").second);
  ASSERT_TRUE(waitForScene(kMenu, kDwellFrames));
  EXPECT_EQ(profile.name, "ana");
  EXPECT_EQ(engine->platform().dataFolder(), folderOf("ana"));
  EXPECT_EQ(engine->settings().get(data::keys::idAvatar), 2);
  // The main profile's money stays its own.
  EXPECT_EQ(engine->settings().get(data::keys::DineroUsuario), 0);
  EXPECT_EQ(engine::Settings(data / engine::Settings::kFileName).get(data::keys::DineroUsuario), 500);
}

// Another table holds Beto's folder (a lock of one's own conflicts as another
// game's does): resting on Beto is refused with a word on screen, Ana plays on
// and keeps her lock; once the other table lets go, Beto's turn takes his lock
// before Ana's is given back.
TEST_F(ProfileScreen, AProfileAnotherTablePlaysIsRefusedAndSaidOnScreen) {
  makeProfile("ana");
  makeProfile("beto");
  auto otherTable = std::make_unique<engine::DataFolderLock>(folderOf("beto"));
  ASSERT_TRUE(otherTable->held());
  chooser.use("ana");
  EXPECT_TRUE(engine::DataFolderLock(folderOf("ana")).takenByAnother());
  engine->loadSceneNow(kProfiles);
  frames(1);
  restFigureOn(*find("beto").second);
  frames(kDwellFrames);
  EXPECT_EQ(engine->sceneIndex(), kProfiles);
  EXPECT_EQ(profile.name, "ana");
  EXPECT_EQ(engine->platform().dataFolder(), folderOf("ana"));
  EXPECT_EQ(chooser.notice(), navigation::ProfileSwitch::kProfileTaken);
  EXPECT_NE(logText(log).find("Este perfil ya está abierto en otra mesa"), std::string::npos) << logText(log);
  EXPECT_TRUE(engine::DataFolderLock(folderOf("ana")).takenByAnother()) << "Ana's lock was let go";
  // Said for a while, then gone: the child chooses again.
  chooser.watch(navigation::ProfileSwitch::kRefusalSeconds);
  EXPECT_EQ(chooser.notice(), "");

  liftFigure(1);
  frame();
  otherTable.reset();
  restFigureOn(*find("beto").second);
  ASSERT_TRUE(waitForScene(kMenu, kDwellFrames));
  EXPECT_EQ(profile.name, "beto");
  EXPECT_TRUE(engine::DataFolderLock(folderOf("beto")).takenByAnother());
  EXPECT_TRUE(engine::DataFolderLock(folderOf("ana")).held()) << "Ana's lock was kept";
}

// The child playing chosen again keeps their lock (a second lock of the game's
// own would be refused); the main profile is the data folder's, which the game locks.
TEST_F(ProfileScreen, ChoosingTheSameChildAgainKeepsTheirLockAndTheMainProfileNeedsNone) {
  chooser.use("ana");
  EXPECT_NO_THROW(chooser.use("ana"));
  EXPECT_EQ(chooser.notice(), "");
  EXPECT_TRUE(engine::DataFolderLock(folderOf("ana")).takenByAnother());
  chooser.use(std::string(data::kMainProfile));
  EXPECT_TRUE(engine::DataFolderLock(folderOf("ana")).held());
  EXPECT_FALSE(engine::DataFolderLock(data.path()).takenByAnother());
}

// Either form of a name plays the same folder.
TEST_F(ProfileScreen, ANameTypedDecomposedPlaysTheComposedFolder) {
  makeProfile("Jos\u00e9");
  chooser.use("Jose\u0301");
  EXPECT_EQ(profile.name, "Jos\u00e9");
  EXPECT_EQ(engine->platform().dataFolder(), data.path() / "perfiles" / "Jos\u00e9");
  EXPECT_FALSE(std::filesystem::exists(data.path() / "perfiles" / "Jose\u0301"));
  EXPECT_EQ(data::listProfiles(data.path()), (std::vector<std::string>{"principal", "Jos\u00e9"}));
}

// The child's folder deleted while they play: seen at the next look, and the
// settings the game still has open (the money) are written again where they
// belong; the child plays on from scene to scene, saving again.
TEST_F(ProfileScreen, ADeletedProfileFolderIsMadeAgainWithTheMoneyAndSaid) {
  chooser.use("ana");
  engine->settings().set(data::keys::DineroUsuario, 30);
  engine->loadSceneNow(kMenu);
  frames(2);
  std::filesystem::remove_all(folderOf("ana"));
  engine->settings().add(data::keys::DineroUsuario, 5);
  chooser.watch(navigation::ProfileSwitch::kWatchSeconds / 2);
  EXPECT_FALSE(chooser.filesMadeAgain()) << "looked before its time";
  chooser.watch(navigation::ProfileSwitch::kWatchSeconds / 2);
  EXPECT_TRUE(chooser.filesMadeAgain());
  EXPECT_FALSE(chooser.filesGone());
  EXPECT_EQ(chooser.notice(), navigation::ProfileSwitch::kFolderMadeAgain);
  const auto file = folderOf("ana") / engine::Settings::kFileName;
  EXPECT_EQ(engine::Settings(file).get(data::keys::DineroUsuario), 35);
  EXPECT_TRUE(engine::DataFolderLock(folderOf("ana")).takenByAnother()) << "the folder made again is not locked";
  for (const int scene : {kMap, kExercise, kStore, kMenu}) {
    engine->loadScene(scene);
    frames(kFramesPerSecond);
    EXPECT_EQ(engine->sceneIndex(), scene) << logText(log);
  }
  engine->settings().add(data::keys::DineroUsuario, 1);
  EXPECT_EQ(engine::Settings(file).get(data::keys::DineroUsuario), 36);
  // The database the map made afresh is the one looked at now.
  chooser.watch(navigation::ProfileSwitch::kWatchSeconds);
  EXPECT_FALSE(chooser.filesGone());
}

// A folder that cannot be made again (a file took its name): the screen says
// nothing is saved, and the child plays on with what the game holds.
TEST_F(ProfileScreen, AProfileFolderThatCannotBeMadeAgainIsSaidAndTheChildPlaysOn) {
  chooser.use("ana");
  engine->settings().set(data::keys::DineroUsuario, 30);
  std::filesystem::remove_all(folderOf("ana"));
  data.write("perfiles/ana", "no soy una carpeta");
  chooser.watch(navigation::ProfileSwitch::kWatchSeconds);
  EXPECT_TRUE(chooser.filesGone());
  EXPECT_EQ(chooser.notice(), navigation::ProfileSwitch::kFolderGone);
  engine->settings().add(data::keys::DineroUsuario, 5);
  EXPECT_EQ(engine->settings().get(data::keys::DineroUsuario), 35);
  for (const int scene : {kMap, kExercise, kMenu}) {
    engine->loadScene(scene);
    frames(kFramesPerSecond);
  }
  EXPECT_EQ(chooser.notice(), navigation::ProfileSwitch::kFolderGone);
  EXPECT_EQ(readBytes(folderOf("ana")), "no soy una carpeta");
}

// The database alone deleted: the progress is lost, and said; the money is still
// saved. One put in its place under its name (as the game does for a damaged one) is no loss.
TEST_F(ProfileScreen, ADeletedDatabaseIsSaidAndOneReplacedIsNot) {
  chooser.use("ana");
  engine->loadSceneNow(kMap);
  frames(2);
  const auto database = folderOf("ana") / "Mesarion.db";
  ASSERT_TRUE(std::filesystem::exists(database));
  chooser.watch(navigation::ProfileSwitch::kWatchSeconds);
  std::filesystem::rename(database, folderOf("ana") / "aparte.db");
  std::filesystem::copy_file(folderOf("ana") / "aparte.db", database);
  chooser.watch(navigation::ProfileSwitch::kWatchSeconds);
  EXPECT_EQ(chooser.notice(), "");
  std::filesystem::remove(database);
  chooser.watch(navigation::ProfileSwitch::kWatchSeconds);
  EXPECT_TRUE(chooser.progressLost());
  EXPECT_FALSE(chooser.filesGone());
  EXPECT_EQ(chooser.notice(), navigation::ProfileSwitch::kProgressLost);
  engine->settings().set(data::keys::DineroUsuario, 7);
  EXPECT_EQ(engine::Settings(folderOf("ana") / engine::Settings::kFileName).get(data::keys::DineroUsuario), 7);
  engine->loadScene(kMenu);
  frames(2);
  chooser.watch(navigation::ProfileSwitch::kWatchSeconds);
  EXPECT_EQ(chooser.notice(), navigation::ProfileSwitch::kProgressLost);
}

// A file replaced under the same name is not the one the game writes to either;
// it is somebody's, and not written over.
TEST_F(ProfileScreen, ASettingsFileReplacedUnderItsNameIsSeenAndLeftAlone) {
  chooser.use("ana");
  const auto file = folderOf("ana") / engine::Settings::kFileName;
  std::filesystem::rename(file, folderOf("ana") / "copia.db");
  std::filesystem::copy_file(folderOf("ana") / "copia.db", file);
  const std::string copied = readBytes(file);
  chooser.watch(navigation::ProfileSwitch::kWatchSeconds);
  EXPECT_TRUE(chooser.filesGone());
  EXPECT_EQ(chooser.notice(), navigation::ProfileSwitch::kFolderGone);
  EXPECT_EQ(readBytes(file), copied);
}

}  // namespace
}  // namespace mesarion::testing
