#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "data/PlayerKeys.h"
#include "navigation/Comprar.h"
#include "navigation/TiendaController.h"
#include "NavigationFixture.h"

namespace mesarion::testing {
namespace {

using ::testing::HasSubstr;
namespace keys = data::keys;

// The order of the children is part of the contract: child 0 is the control with its label, child
// 1 holds the price and child 2 the picture. The controller and the helpers of Store reach them by
// index, not by name.
constexpr const char* kCard = R"({ "name": "Tarjeta", "size": [220, 380], "children": [
    { "name": "Comprar", "position": [0, -140], "size": [200, 60],
      "button": { "onClick": [ { "target": "Tarjeta/Comprar", "script": "Comprar", "method": "ComprarProducto" } ] },
      "scripts": [ { "type": "Comprar", "fields": { "producto": "Tarjeta/Comprar" } } ],
      "children": [ { "name": "Etiqueta", "text": { "text": "Comprar" } } ] },
    { "name": "Precio", "position": [0, -60], "children": [ { "name": "Valor", "text": { "text": "" } } ] },
    { "name": "Imagen", "position": [0, 80], "size": [160, 160], "image": { "picture": "avatar-1" } } ] })";

std::string storeScene(const std::string& card = kCard) {
  return R"({ "name": "tienda", "objects": [
    { "name": "Datos", "scripts": [ { "type": "ComandoDB" } ] },
    { "name": "Tienda", "scripts": [ { "type": "TiendaController", "fields": {
        "productoImagen": [ "avatar-1", "avatar-2", "avatar-3", "avatar-4", "avatar-5" ],
        "DineroUsuario": "Dinero", "nivelHijo": "Tarjeta", "padreNivel": "Productos" } } ] },
    { "name": "Dinero", "text": { "text": "?" } },
    { "name": "Productos", "position": [640, 360], "size": [1200, 400], "scale": [0.5, 0.5, 1],
      "layout": { "columns": 5, "cell": [220, 380], "spacing": [10, 10] } } ],
  "templates": { "Tarjeta": )" +
         card + " } }";
}

// ProductosTienda rows: (id, Nombre, Precio, EstadoProducto).
std::string products(const std::string& values) {
  // The closing semicolon lets several results be joined into one script, as the test with seven
  // products does.
  return "INSERT INTO ProductosTienda (id, Nombre, Precio, EstadoProducto) VALUES " + values + ";";
}

const std::string kFive = products(
    "(1, 'Gato explorador', 100, 0), (2, 'Perro pirata', 150, 0), (3, 'Búho sabio', 250, 0), "
    "(4, 'Robot saltarín', 300, 0), (5, 'Dragón amigable', 450, 0)");

class Store : public NavigationTest {
 protected:
  void open(const std::string& rows, std::optional<int> money = std::nullopt, const std::string& card = kCard) {
    makeGame({storeScene(card)}, rows);
    if (money) settings().set(keys::DineroUsuario, *money);
    load(0);
  }
  std::vector<engine::SceneObject*> cards() {
    std::vector<engine::SceneObject*> out;
    for (const auto& c : object("Productos").children()) out.push_back(c.get());
    return out;
  }
  engine::SceneObject& control(std::size_t card) { return *cards().at(card)->child(0); }
  std::string label(std::size_t card) { return control(card).findInChildren<engine::Text>()->text(); }
  std::string price(std::size_t card) { return cards().at(card)->child(1)->findInChildren<engine::Text>()->text(); }
  std::string picture(std::size_t card) {
    return cards().at(card)->child(2)->getComponent<engine::Image>()->picture.name;
  }
  std::string money() { return object("Dinero").getComponent<engine::Text>()->text(); }
  std::int64_t bought(int id) {
    return query("SELECT EstadoProducto FROM ProductosTienda WHERE id = " + std::to_string(id));
  }
  std::int64_t boughtCount() { return query("SELECT count(*) FROM ProductosTienda WHERE EstadoProducto = 1"); }
};

TEST_F(Store, ListsTheProductsWithPriceAndPicture) {
  open(kFive, 320);
  ASSERT_EQ(cards().size(), 5U);
  EXPECT_EQ(price(0), "100");
  EXPECT_EQ(price(4), "450");
  EXPECT_EQ(picture(2), "avatar-3");
  EXPECT_EQ(label(1), "Comprar");
  const auto& comprar = *control(3).getComponent<navigation::Comprar>();
  EXPECT_EQ(comprar.costo, 300);
  EXPECT_EQ(comprar.id, 3);
  EXPECT_EQ(cards()[0]->scale, (engine::Vec3{1, 1, 1}));
  EXPECT_EQ(money(), "320");
  EXPECT_TRUE(log.contains(engine::LogLevel::Debug, "3 - Búho sabio - 250 - 0"));
  EXPECT_FALSE(log.contains(engine::LogLevel::Info, "3 - Búho sabio")) << "a line per row is for debugging";
  EXPECT_EQ(problems(), 0U) << allLines();
}

TEST_F(Store, SevenProductsShowTheFirstFive) {
  open(kFive + products("(6, 'Sexto', 10, 0), (7, 'Séptimo', 10, 0)"));
  EXPECT_EQ(cards().size(), 5U);
  EXPECT_FALSE(log.contains(engine::LogLevel::Debug, "6 - Sexto"));
  EXPECT_EQ(money(), "0") << "no money key reads as 0 in the store";
}

TEST_F(Store, ABalanceEqualToThePriceBuysAndTheNextUseApplies) {
  // One line for the purchase, with what it cost and what is left.
  const std::string kBought = "Producto 3 comprado por 250 monedas; quedan 0";
  open(kFive, 250);
  ASSERT_TRUE(click(control(2)));
  EXPECT_EQ(settings().get(keys::DineroUsuario), 0);
  EXPECT_EQ(money(), "0");
  EXPECT_EQ(bought(3), 1);
  EXPECT_EQ(boughtCount(), 1);
  EXPECT_EQ(label(2), "Aplicar");
  EXPECT_EQ(control(2).name(), "Aplicar");
  EXPECT_FALSE(settings().has(keys::idAvatar)) << "buying does not apply";
  EXPECT_TRUE(log.contains(engine::LogLevel::Debug, "El id es: 2"));
  EXPECT_EQ(log.count(kBought), 1U) << allLines();

  ASSERT_TRUE(click(control(2)));
  EXPECT_EQ(settings().get(keys::idAvatar), 2);
  EXPECT_EQ(settings().get(keys::DineroUsuario), 0) << "applying charges nothing";
  EXPECT_EQ(log.count(kBought), 1U);
  EXPECT_EQ(log.count("Avatar en uso: 3"), 1U);
  EXPECT_EQ(log.count("PRODUCTO ENTRO"), 2U);
  EXPECT_EQ(problems(), 0U) << allLines();
}

// `money` without a value means that the key is never stored. `rows` is a single product, so card
// 0 is the one clicked.
struct Refused {
  const char* name;
  std::optional<int> money;
  const char* rows;
};

class StoreRefuses : public Store, public ::testing::WithParamInterface<Refused> {};

TEST_P(StoreRefuses, AndChangesNothing) {
  open(products(GetParam().rows), GetParam().money);
  ASSERT_TRUE(click(control(0)));
  EXPECT_EQ(settings().has(keys::DineroUsuario), GetParam().money.has_value());
  EXPECT_EQ(settings().get(keys::DineroUsuario), GetParam().money.value_or(0));
  EXPECT_EQ(boughtCount(), 0);
  EXPECT_EQ(label(0), "Comprar");
  EXPECT_EQ(control(0).name(), "Comprar");
  EXPECT_FALSE(settings().has(keys::idAvatar));
  EXPECT_EQ(log.count("PRODUCTO ENTRO"), 1U);
  EXPECT_FALSE(log.contains(engine::LogLevel::Info, "comprado por"));
}

// The first three balances are below their price, even -5 against 0. The last is not: 10 exceeds
// -50, and subtracting that price would raise the balance to 60, so a negative price has to be
// refused on its own account.
INSTANTIATE_TEST_SUITE_P(Cases, StoreRefuses,
                         ::testing::Values(Refused{"OneLessThanThePrice", 249, "(1, 'Búho', 250, 0)"},
                                           Refused{"NoMoneyKey", std::nullopt, "(1, 'Búho', 250, 0)"},
                                           Refused{"ANegativeBalance", -5, "(1, 'Gratis', 0, 0)"},
                                           Refused{"ANegativePrice", 10, "(1, 'Raro', -50, 0)"}),
                         CaseName());

TEST_F(Store, ABoughtProductShowsAplicarAndAppliesWithoutCharge) {
  // State 2 is neither of the usual values and must count as not bought. The second row, id 2, is
  // bought and applies as avatar 1.
  open(products("(1, 'Gato', 100, 2), (2, 'Perro', 150, 1)"), 500);
  EXPECT_EQ(label(0), "Comprar") << "only state 1 is bought";
  EXPECT_EQ(label(1), "Aplicar");
  EXPECT_EQ(control(1).name(), "Aplicar");
  ASSERT_TRUE(click(control(1)));
  EXPECT_EQ(settings().get(keys::idAvatar), 1);
  EXPECT_EQ(settings().get(keys::DineroUsuario), 500);
  EXPECT_EQ(bought(1), 2) << "the other row is untouched";
}

TEST_F(Store, WithNoSelectedControlABuyWarnsAndChangesNothing) {
  open(kFive, 1000);
  game->engine->setSelectedObject(nullptr);
  // Called directly instead of through a click, so that the selection is still empty when the
  // script looks for it.
  control(0).getComponent<navigation::Comprar>()->ComprarProducto();
  EXPECT_TRUE(log.contains(engine::LogLevel::Warning, "sin control seleccionado")) << allLines();
  EXPECT_EQ(settings().get(keys::DineroUsuario), 1000);
  EXPECT_EQ(boughtCount(), 0);
  EXPECT_EQ(label(0), "Comprar");
  EXPECT_FALSE(settings().has(keys::idAvatar));
}

TEST_F(Store, AProductNumberWithoutAPictureIsAnErrorAndGetsNoCard) {
  // Product n takes picture n - 1 of the five, so 9 is past the end and 0 is before the start.
  // Both errors are expected, which means that one bad number does not stop the listing.
  open(products("(1, 'Gato', 100, 0), (9, 'Sin dibujo', 10, 0), (0, 'Cero', 10, 0)"));
  ASSERT_EQ(cards().size(), 1U);
  EXPECT_EQ(picture(0), "avatar-1");
  EXPECT_TRUE(log.contains(engine::LogLevel::Error, "El producto 9 no tiene dibujo")) << allLines();
  EXPECT_TRUE(log.contains(engine::LogLevel::Error, "El producto 0 no tiene dibujo")) << allLines();
}

TEST_F(Store, AnUnreadableRowIsLoggedAndTheNextFollows) {
  // SQLite can keep the text 'caro' in the price column, so the bad row gets as far as the store's
  // reader. It is logged at Info level and does not count as a problem.
  open(products("(1, 'Gato', 'caro', 0), (2, 'Perro', 150, 0)"));
  ASSERT_EQ(cards().size(), 1U);
  EXPECT_EQ(price(0), "150");
  EXPECT_TRUE(log.contains(engine::LogLevel::Info, "cannot be read")) << allLines();
  EXPECT_EQ(problems(), 0U) << allLines();
}

// `expected` is the part of the error that says which child is wrong and what it lacks.
struct BadCard {
  const char* name;
  const char* json;
  const char* expected;
};

class StoreTemplate : public Store, public ::testing::WithParamInterface<BadCard> {};

TEST_P(StoreTemplate, IsRefusedNamingTheTemplate) {
  open(kFive, 0, GetParam().json);
  bool reported = false;
  for (const auto& line : log.lines()) {
    if (line.level != engine::LogLevel::Error) continue;
    EXPECT_THAT(line.text, HasSubstr("scene0.json: the template 'Tarjeta'"));
    EXPECT_THAT(line.text, HasSubstr(GetParam().expected));
    reported = true;
  }
  EXPECT_TRUE(reported) << allLines();
  EXPECT_LE(cards().size(), 1U) << "the listing stops at the first card";
  for (engine::SceneObject* c : cards()) EXPECT_FALSE(c->shownSelf());
}

INSTANTIATE_TEST_SUITE_P(Cases, StoreTemplate,
                         ::testing::Values(BadCard{"NoBuyScript", R"({ "name": "Tarjeta", "children": [
                  { "text": {} }, { "text": {} }, { "image": {} } ] })",
                                                   "child 0 has no Comprar script"},
                                           BadCard{"NoLabel", R"({ "name": "Tarjeta", "children": [
                  { "scripts": [ { "type": "Comprar" } ] }, { "text": {} }, { "image": {} } ] })",
                                                   "child 0 holds no text widget"},
                                           BadCard{"NoPriceText", R"({ "name": "Tarjeta", "children": [
                  { "scripts": [ { "type": "Comprar" } ], "text": {} }, { }, { "image": {} } ] })",
                                                   "child 1 holds no text widget"},
                                           BadCard{"NoPicture", R"({ "name": "Tarjeta", "children": [
                  { "scripts": [ { "type": "Comprar" } ], "text": {} }, { "text": {} }, { "text": {} } ] })",
                                                   "child 2 has no image widget"},
                                           BadCard{"TwoChildren", R"({ "name": "Tarjeta", "children": [
                  { "scripts": [ { "type": "Comprar" } ], "text": {} }, { "text": {} } ] })",
                                                   "root has no child 2"}),
                         CaseName());

}  // namespace
}  // namespace mesarion::testing
