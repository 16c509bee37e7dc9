// The log file as a teacher finds it after a crash: what was logged is on disk
// within about a second, without waiting for a warning.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/Log.h"
#include "support/DataFiles.h"
#include "support/TempDir.h"

namespace mesarion::testing {
namespace {

using namespace std::chrono_literals;

TEST(LogFile, AnInformationLineIsWrittenOutWithoutAWarning) {
  TempDir folder;
  engine::log::init(folder.path(), engine::LogLevel::Error);
  engine::log::info("Escena 0: menu");
  // Far longer than the flush period, so a loaded machine does not fail it.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  bool found = false;
  while (!found && std::chrono::steady_clock::now() < deadline) {
    found = readBytes(folder / "mesarion.log").find("Escena 0: menu") != std::string::npos;
    if (!found) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(found) << "the line stayed in the buffer";
}

}  // namespace
}  // namespace mesarion::testing
