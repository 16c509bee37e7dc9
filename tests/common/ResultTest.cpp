#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/Result.h"

namespace mesarion::testing {
namespace {

Result<void> step(bool fails) {
  if (fails) return Error("cannot use the data folder /x", "Permission denied");
  return {};
}

TEST(Result, AStepIsDoneOrCarriesItsErrorWhole) {
  EXPECT_TRUE(step(false).ok());
  EXPECT_NO_THROW(step(false).value());

  const Result<void> failed = step(true);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().call(), "cannot use the data folder /x");
  EXPECT_EQ(failed.error().detail(), "Permission denied");
  EXPECT_STREQ(failed.error().what(), "cannot use the data folder /x: Permission denied");
  // A copy is the same failure; value() throws it rather than pretend it is done.
  const Result<void> copy = failed;
  EXPECT_FALSE(copy.ok());
  try {
    copy.value();
    ADD_FAILURE() << "value() of a failed step returned";
  } catch (const Error& e) {
    EXPECT_EQ(e.detail(), "Permission denied");
  }
}

TEST(Result, AValueThatMovesOutIsTheOneMade) {
  Result<std::unique_ptr<int>> made = std::make_unique<int>(42);
  ASSERT_TRUE(made.ok());
  const std::unique_ptr<int> taken = std::move(made).value();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(*taken, 42);

  const Result<std::unique_ptr<int>> refused = Error("settings", "locked");
  EXPECT_FALSE(refused.ok());
  EXPECT_THROW(refused.value(), Error);
}

}  // namespace
}  // namespace mesarion::testing
