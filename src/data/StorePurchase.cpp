#include "data/StorePurchase.h"

#include <algorithm>
#include <optional>
#include <string>

#include "data/DatabaseError.h"
#include "data/PlayerKeys.h"
#include "data/Statements.h"
#include "common/Log.h"

namespace mesarion::data {

StorePurchase buyProduct(GameDatabase& db, engine::Settings& settings, std::int32_t productId, std::int32_t price) {
  const std::int32_t money = settings.get(keys::DineroUsuario);
  if (money < 0 || money < price) {
    return {StorePurchase::Outcome::NotEnoughMoney, money, price - std::max<std::int32_t>(money, 0)};
  }
  GameDatabase::Transaction purchase(db);
  db.update(sql::buyProduct(productId));
  // Taken by an addition, so that coins another game adds meanwhile are kept.
  const std::optional<std::int32_t> charged = settings.add(keys::DineroUsuario, -price);
  if (!charged) {
    throw DatabaseError("Taking the price of product " + std::to_string(productId), "the settings refused the change");
  }
  if (!settings.saved(keys::DineroUsuario)) {
    // A product bought with coins that are back after a restart: neither is kept.
    settings.add(keys::DineroUsuario, price);
    throw DatabaseError("Taking the price of product " + std::to_string(productId), "the new balance was not saved");
  }
  if (*charged < 0) {
    // Another game spent the coins meanwhile: they are given back and nothing is bought.
    settings.add(keys::DineroUsuario, price);
    return {StorePurchase::Outcome::NotEnoughMoney, *charged + price, -*charged};
  }
  try {
    purchase.commit();
  } catch (...) {
    // The purchase is not in the file: the money goes back where it was.
    if (!settings.add(keys::DineroUsuario, price)) {
      engine::log::error("The money of a purchase that failed could not be given back");
    }
    throw;
  }
  const std::int32_t balance = *charged;
  return {StorePurchase::Outcome::Bought, balance, 0};
}

}  // namespace mesarion::data
