#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "osc/Console.h"

namespace mesarion::osc {
namespace {

std::size_t lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(ConsoleLines, AFloodIsCutToFiftyLinesASecondAndTheRestCounted) {
  // Start a fresh second, so the lines of earlier tests do not count.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  ::testing::internal::CaptureStdout();
  for (int i = 0; i < 500; ++i) writeConsoleLine("unknown tag: T");
  const std::string flood = ::testing::internal::GetCapturedStdout();
  EXPECT_LE(lines(flood), 51U);
  // Without this lower bound, a console that printed nothing would pass.
  EXPECT_GE(lines(flood), 1U);

  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  ::testing::internal::CaptureStdout();
  writeConsoleLine("null packet");
  const std::string after = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(after.find("more console lines left out)"), std::string::npos) << after;
  EXPECT_NE(after.find("null packet\n"), std::string::npos) << after;
}

}  // namespace
}  // namespace mesarion::osc
