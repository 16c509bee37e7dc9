#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/DatabaseError.h"
#include "data/GameDatabase.h"
#include "data/PlayerKeys.h"
#include "data/StorePurchase.h"
#include "store/Settings.h"
#include "store/Sqlite.h"
#include "support/DataFiles.h"
#include "support/TempDir.h"

namespace mesarion::testing {
namespace {

namespace keys = data::keys;
using Outcome = data::StorePurchase::Outcome;

// A real game database and settings file, with one product of price 100.
class StorePurchase : public ::testing::Test {
 protected:
  StorePurchase() {
    makeDatabase(dbFile(), Content::SchemaOnly,
                 "INSERT INTO ProductosTienda (id, Nombre, Precio, EstadoProducto) VALUES (1, 'Gato', 100, 0);");
    db.openFile(dbFile());
    settings = std::make_unique<engine::Settings>(dir / engine::Settings::kFileName);
  }
  std::filesystem::path dbFile() const { return dir / "Mesarion.db"; }
  // Asks the file by its path and not through db, so it sees what was really saved.
  std::int64_t bought() const { return queryInt(dbFile(), "SELECT EstadoProducto FROM ProductosTienda WHERE id = 1"); }

  TempDir dir;
  data::GameDatabase db;
  std::unique_ptr<engine::Settings> settings;
};

struct Case {
  const char* name;
  int money;
  Outcome outcome;
  int balance;
  int missing;
};

// WithParamInterface adds the parameter to a fixture that is already a Test; TestWithParam would
// bring in a second Test base.
class StorePurchaseCases : public StorePurchase, public ::testing::WithParamInterface<Case> {};

TEST_P(StorePurchaseCases, ChargesOnlyWhatItBuys) {
  const Case& c = GetParam();
  settings->set(keys::DineroUsuario, c.money);
  // Needs the data:: prefix, because inside the fixture the bare name means the fixture class.
  const data::StorePurchase result = data::buyProduct(db, *settings, 1, 100);
  EXPECT_EQ(result.outcome, c.outcome);
  EXPECT_EQ(result.balance, c.balance);
  EXPECT_EQ(result.missing, c.missing);
  EXPECT_EQ(settings->get(keys::DineroUsuario), c.balance);
  EXPECT_EQ(bought(), c.outcome == Outcome::Bought ? 1 : 0);
}

// With 130 coins, 30 are left; with 99, one is missing. At -5 the missing sum is 100 and not 105,
// so a debt is not added to the price.
INSTANTIATE_TEST_SUITE_P(Money, StorePurchaseCases,
                         ::testing::Values(Case{"MoreThanThePriceLeavesTheRest", 130, Outcome::Bought, 30, 0},
                                           Case{"ExactlyThePriceLeavesZero", 100, Outcome::Bought, 0, 0},
                                           Case{"OneCoinShortBuysNothing", 99, Outcome::NotEnoughMoney, 99, 1},
                                           Case{"NoCoinsMissTheWholePrice", 0, Outcome::NotEnoughMoney, 0, 100},
                                           Case{"ANegativeBalanceBuysNothing", -5, Outcome::NotEnoughMoney, -5, 100}),
                         [](const ::testing::TestParamInfo<Case>& c) { return std::string(c.param.name); });

TEST_F(StorePurchase, APurchaseThatCannotBeSavedTakesNoMoney) {
  settings->set(keys::DineroUsuario, 500);
  {
    // Closed at the end of the block, before the purchase; the trigger stays in the file and stops
    // db's update.
    engine::sqlite::Connection c(dbFile(), engine::sqlite::OpenMode::ReadWrite);
    c.exec("CREATE TRIGGER lleno BEFORE UPDATE ON ProductosTienda BEGIN SELECT RAISE(ABORT, 'disco lleno'); END");
  }
  EXPECT_THROW(data::buyProduct(db, *settings, 1, 100), data::DatabaseError);
  EXPECT_EQ(settings->get(keys::DineroUsuario), 500);
  EXPECT_EQ(bought(), 0);
}

TEST_F(StorePurchase, AChargeThatCannotBeSavedLeavesTheProductUnbought) {
  settings->set(keys::DineroUsuario, 500);
  // Makes writes on this connection fail while reads still work, so the balance is found and the
  // charge is what fails. The 500 coins have to be set before it.
  settings->connection().exec("PRAGMA query_only = ON");
  EXPECT_ANY_THROW(data::buyProduct(db, *settings, 1, 100));
  EXPECT_EQ(bought(), 0) << "the purchase was saved without its price";
  settings->connection().exec("PRAGMA query_only = OFF");
  EXPECT_EQ(settings->get(keys::DineroUsuario), 500);
}

// As in the game, where a failed save is a notice: the balance the game goes on
// with is not the one on disk, so nothing is bought and the coins stay.
TEST_F(StorePurchase, AChargeKeptOnlyInMemoryLeavesTheProductUnbought) {
  engine::StorageStatus status;
  settings->reportTo(&status);
  settings->set(keys::DineroUsuario, 500);
  settings->connection().exec("PRAGMA query_only = ON");
  EXPECT_THROW(data::buyProduct(db, *settings, 1, 100), data::DatabaseError);
  EXPECT_EQ(bought(), 0) << "the purchase was saved without its price";
  EXPECT_EQ(settings->get(keys::DineroUsuario), 500);
  EXPECT_FALSE(status.saving());
}

}  // namespace
}  // namespace mesarion::testing
