// The log file as a teacher finds it after a crash: what was logged is on disk
// within about a second, without waiting for a warning.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "common/Log.h"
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

// At the default level the file holds what a person reads; what is written for
// debugging (a figure put down, a row read) stays out of it, even when the
// terminal is asked for it.
TEST(LogFile, DebugLinesStayOutOfTheFile) {
  TempDir folder;
  engine::log::init(folder.path(), engine::LogLevel::Debug);
  engine::log::debug("Figura 7 en la mesa");
  engine::log::info("Escena 1: mapa");
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  std::string written;
  while (written.find("Escena 1: mapa") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
    written = readBytes(folder / "mesarion.log");
  }
  ASSERT_NE(written.find("Escena 1: mapa"), std::string::npos) << "the information line never reached the file";
  // The debug line came first: had it been written, it would be there already.
  EXPECT_EQ(written.find("Figura 7"), std::string::npos) << written;
  engine::log::setTerminalLevel(engine::LogLevel::Info);
}

}  // namespace
}  // namespace mesarion::testing
