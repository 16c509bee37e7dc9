#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <iterator>
#include <optional>

#include "store/DataFolderLock.h"
#include "support/TempDir.h"

namespace mesarion::testing {
namespace {

using engine::DataFolderLock;

// The descriptors this process has open now.
std::size_t openDescriptors() {
  const std::filesystem::directory_iterator fds("/proc/self/fd");
  return static_cast<std::size_t>(std::distance(fds, std::filesystem::directory_iterator{}));
}

TEST(DataFolderLock, OneGameAFolderAndTheLockGoesWithItsHolder) {
  TempDir dir;
  const std::size_t before = openDescriptors();
  std::optional<DataFolderLock> first(std::in_place, dir.path());
  ASSERT_TRUE(first->held()) << first->problem();
  EXPECT_TRUE(first->problem().empty());
  {
    // A second open file takes its own lock, as a second game would.
    const DataFolderLock second(dir.path());
    EXPECT_FALSE(second.held());
    EXPECT_TRUE(second.takenByAnother());
    EXPECT_NE(second.problem().find(DataFolderLock::kFileName), std::string::npos) << second.problem();
  }
  first.reset();
  EXPECT_EQ(openDescriptors(), before) << "a lock, held or refused, leaves a descriptor open";
  const DataFolderLock again(dir.path());
  EXPECT_TRUE(again.held()) << again.problem();
}

TEST(DataFolderLock, AFolderThatIsNotThereIsSaidAndLeavesNothingOpen) {
  TempDir dir;
  const std::size_t before = openDescriptors();
  {
    const DataFolderLock lock(dir.path() / "missing");
    EXPECT_FALSE(lock.held());
    EXPECT_FALSE(lock.takenByAnother());
    EXPECT_NE(lock.problem().find("missing"), std::string::npos) << lock.problem();
  }
  EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
}  // namespace mesarion::testing
