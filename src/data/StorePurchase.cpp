#include "data/StorePurchase.h"

#include <algorithm>

#include "data/PlayerKeys.h"
#include "data/Statements.h"
#include "engine/Log.h"

namespace mesarion::data {

StorePurchase buyProduct(GameDatabase& db, engine::Settings& settings, std::int32_t productId, std::int32_t price) {
  const std::int32_t money = settings.get(keys::DineroUsuario);
  if (money < 0 || money < price) {
    return {StorePurchase::Outcome::NotEnoughMoney, money, price - std::max<std::int32_t>(money, 0)};
  }
  const std::int32_t balance = money - price;
  GameDatabase::Transaction purchase(db);
  db.update(sql::buyProduct(productId));
  settings.set(keys::DineroUsuario, balance);
  try {
    purchase.commit();
  } catch (...) {
    // The purchase is not in the file: the money goes back where it was.
    try {
      settings.set(keys::DineroUsuario, money);
    } catch (const std::exception& e) {
      engine::log::error(std::string("The money of a purchase that failed could not be given back: ") + e.what());
    }
    throw;
  }
  return {StorePurchase::Outcome::Bought, balance, 0};
}

}  // namespace mesarion::data
