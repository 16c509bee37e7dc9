// Buying a product of the store with the player's money. The purchase is written
// to the game database first and the money is taken after it, inside the same
// transaction: a purchase that cannot be saved takes no money, and money taken
// whose purchase then fails to commit is given back. Main thread only.
#pragma once

#include <cstdint>

#include "data/GameDatabase.h"
#include "store/Settings.h"

namespace mesarion::data {

struct StorePurchase {
  enum class Outcome { Bought, NotEnoughMoney };
  Outcome outcome = Outcome::NotEnoughMoney;
  // The money after the attempt.
  std::int32_t balance = 0;
  // How much more money the price needs; 0 when bought.
  std::int32_t missing = 0;
};

// Buys product `productId` for `price` (0 or more) from the stored DineroUsuario.
// Throws DatabaseError (or the settings' error) when the purchase or the charge
// cannot be saved; the money and the product are then as they were.
StorePurchase buyProduct(GameDatabase& db, engine::Settings& settings, std::int32_t productId, std::int32_t price);

}  // namespace mesarion::data
