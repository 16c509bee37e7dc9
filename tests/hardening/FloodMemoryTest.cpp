// The real game, headless, fed a minute's worth of tracker frames that never say
// which markers are alive and bring fresh session ids every time: a broken or hostile
// sender. What it may keep is bounded, so the game's memory stays where it was.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "TuioTestSupport.h"
#include "osc/OSCSender.h"
#include "support/TempDir.h"

namespace mesarion::testing {
namespace {

namespace fs = std::filesystem;
namespace t = tuio::testing;
using namespace std::chrono_literals;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The resident size of a process in KiB, from /proc.
long residentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

bool waitForLine(const fs::path& file, const std::string& text, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(file);
    std::stringstream all;
    all << in.rdbuf();
    if (all.str().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

TEST(FloodMemory, AMinuteOfFramesWithoutAliveLeavesTheResidentSizeWhereItWas) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer's own bookkeeping of freed memory is not the game's";
  TempDir data;
  std::mt19937 random(std::random_device{}());
  const int port = 20000 + static_cast<int>(random() % 20000);
  ChildProcess game({MESARION_PROGRAM, "--headless", "--mute", "--data-dir", data.path().string(), "--tuio-port",
                     std::to_string(port), "--seconds", "60"},
                    data.path() / "out.txt", data.path() / "err.txt");
  ASSERT_TRUE(waitForLine(data.path() / "err.txt", "Listening for a table's TUIO tracker", 20s))
      << "the game did not start listening";
  std::this_thread::sleep_for(500ms);
  const long before = residentKiB(game.pid());
  ASSERT_GT(before, 0);

  osc::OSCSender sender("127.0.0.1", port);
  constexpr std::int32_t kFrames = 60 * 60;  // a minute at sixty frames a second
  constexpr std::int32_t kFreshPerFrame = 10;
  std::int32_t session = 1;
  for (std::int32_t frame = 1; frame <= kFrames; ++frame) {
    std::vector<std::shared_ptr<osc::OSCMessage>> messages;
    for (std::int32_t i = 0; i < kFreshPerFrame; ++i, ++session) {
      messages.push_back(t::set(t::ObjectSet{session, 1 + session % 9, 0.5F, 0.5F}));
    }
    messages.push_back(t::fseq(t::kObj, frame));
    sender.Send(t::bundle(messages)->BinaryData());
    // Faster than a tracker, slow enough that the socket's queue never overflows.
    if (frame % 4 == 0) std::this_thread::sleep_for(1ms);
  }
  std::this_thread::sleep_for(1s);
  const long after = residentKiB(game.pid());
  std::printf("resident size before the flood %ld KiB, after %ld KiB\n", before, after);
  EXPECT_LE(after - before, 5 * 1024) << "resident size grew from " << before << " KiB to " << after << " KiB";
  EXPECT_FALSE(game.wait(0ms).has_value()) << "the game ended under the flood";
}

}  // namespace
}  // namespace mesarion::testing
