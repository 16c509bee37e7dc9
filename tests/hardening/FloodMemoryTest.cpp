// The real game, headless, fed a minute's worth of tracker frames that never say
// which markers are alive and bring fresh session ids every time: a broken or hostile
// sender. What it may keep is bounded, so the game's memory stays where it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "TuioTestSupport.h"
#include "osc/OSCSender.h"
#include "tuio/TuioClient.h"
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

// The real game, headless on a port of its own for the seconds asked, listening for
// the flood; `before` is its resident size once it has settled.
class FloodMemory : public ::testing::Test {
 protected:
  void startGame(const char* seconds) {
    std::mt19937 random(std::random_device{}());
    port = 20000 + static_cast<int>(random() % 20000);
    game = std::make_unique<ChildProcess>(
        std::vector<std::string>{MESARION_PROGRAM, "--headless", "--mute", "--data-dir", data.path().string(),
                                 "--tuio-port", std::to_string(port), "--seconds", seconds},
        data.path() / "out.txt", data.path() / "err.txt");
    ASSERT_TRUE(waitForLine(data.path() / "err.txt", "Listening for a table's TUIO tracker", 20s))
        << "the game did not start listening";
    std::this_thread::sleep_for(500ms);
    before = residentKiB(game->pid());
    ASSERT_GT(before, 0);
  }

  TempDir data;
  int port = 0;
  std::unique_ptr<ChildProcess> game;
  long before = 0;
};

TEST_F(FloodMemory, AMinuteOfFramesWithoutAliveLeavesTheResidentSizeWhereItWas) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer's own bookkeeping of freed memory is not the game's";
  ASSERT_NO_FATAL_FAILURE(startGame("60"));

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
  const long after = residentKiB(game->pid());
  std::printf("resident size before the flood %ld KiB, after %ld KiB\n", before, after);
  EXPECT_LE(after - before, 5 * 1024) << "resident size grew from " << before << " KiB to " << after << " KiB";
  EXPECT_FALSE(game->wait(0ms).has_value()) << "the game ended under the flood";
}

// Sixteen hostile senders, each a socket of its own, each frame moving markers and
// touch points of more sessions than a table has and never saying which are alive.
constexpr int kSenders = 16;
constexpr std::int32_t kSessionsASender = 600;
constexpr std::int32_t kPerFrame = 10;  // of each profile

struct HostileSenders {
  std::vector<std::unique_ptr<osc::OSCSender>> sockets;
  std::vector<std::int32_t> sessions = std::vector<std::int32_t>(kSenders, 1);
  std::int32_t frame = 0;

  explicit HostileSenders(int port) {
    for (int i = 0; i < kSenders; ++i) sockets.push_back(std::make_unique<osc::OSCSender>("127.0.0.1", port));
  }
  // One frame of each profile from every sender.
  void sendFrame() {
    ++frame;
    for (std::size_t i = 0; i < sockets.size(); ++i) {
      std::vector<std::shared_ptr<osc::OSCMessage>> objects;
      std::vector<std::shared_ptr<osc::OSCMessage>> cursors;
      for (std::int32_t k = 0; k < kPerFrame; ++k, sessions[i] = sessions[i] % kSessionsASender + 1) {
        const float x = static_cast<float>((sessions[i] * 37 + frame) % 100) / 100.0F;
        objects.push_back(t::set(t::ObjectSet{sessions[i], 1 + sessions[i] % 9, x, 0.5F}));
        cursors.push_back(t::set(t::CursorSet{sessions[i], 0.5F, x}));
      }
      objects.push_back(t::fseq(t::kObj, frame));
      cursors.push_back(t::fseq(t::kCur, frame));
      sockets[i]->Send(t::bundle(objects)->BinaryData());
      sockets[i]->Send(t::bundle(cursors)->BinaryData());
    }
  }
  // Every sender says that nothing of its is alive any more.
  void sendNoneAlive() {
    ++frame;
    for (const auto& socket : sockets) {
      socket->Send(t::objectFrame({}, frame)->BinaryData());
      socket->Send(t::cursorFrame({}, frame)->BinaryData());
    }
  }
};

TEST_F(FloodMemory, SixteenSendersTogetherStayUnderTheCap) {
  tuio::TuioClient client(0);
  client.connect();
  ASSERT_TRUE(client.isConnected());
  HostileSenders senders(client.getPort());
  std::size_t most = 0;
  for (int round = 0; round < 200; ++round) {
    senders.sendFrame();
    std::this_thread::sleep_for(1ms);
    most = std::max(most, client.getStatistics().liveEntities);
  }
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (client.getStatistics().packetsReceived < 200U * 2 * kSenders && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  const auto stats = client.getStatistics();
  EXPECT_EQ(stats.senders, static_cast<std::size_t>(kSenders));
  EXPECT_LE(most, tuio::TuioClient::kMaxLiveEntities);
  EXPECT_EQ(stats.liveEntities, tuio::TuioClient::kMaxLiveEntities);
  EXPECT_EQ(client.getTuioObjects().size() + client.getTuioCursors().size(), tuio::TuioClient::kMaxLiveEntities);
  EXPECT_GT(stats.entitiesDropped, 0U);
  senders.sendNoneAlive();
  while (client.getStatistics().liveEntities > 0 && std::chrono::steady_clock::now() < deadline + 5s) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(client.getStatistics().liveEntities, 0U);
  client.disconnect();
}

// The real game under the sixteen: what it took while they flooded it gives back once
// they have gone, and its closing summary adds up.
TEST_F(FloodMemory, SixteenSendersGoneLeaveTheResidentSizeWhereItWasAndTheSummaryAddsUp) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer's own bookkeeping of freed memory is not the game's";
  ASSERT_NO_FATAL_FAILURE(startGame("20"));
  HostileSenders senders(port);
  osc::OSCSender garbage("127.0.0.1", port);
  const std::string cut = "/tuio/2Dobj";  // undecodable: no type tags
  long most = before;
  for (int round = 0; round < 2000; ++round) {
    senders.sendFrame();
    garbage.Send(osc::Bytes(cut.begin(), cut.end()));
    if (round % 2 == 0) std::this_thread::sleep_for(1ms);
    if (round % 200 == 0) most = std::max(most, residentKiB(game->pid()));
  }
  senders.sendNoneAlive();
  std::this_thread::sleep_for(1s);
  const long after = residentKiB(game->pid());
  std::printf("resident size before the flood %ld KiB, highest during %ld KiB, after %ld KiB\n", before, most, after);
  EXPECT_LE(after - before, 2 * 1024) << "resident size grew from " << before << " KiB to " << after << " KiB";

  ASSERT_TRUE(game->wait(60s).has_value()) << "the game did not end";
  std::ifstream err(data.path() / "err.txt");
  std::string line;
  std::string summary;
  while (std::getline(err, line)) {
    if (line.find("TUIO received ") != std::string::npos) summary = line.substr(line.find("TUIO received "));
  }
  ASSERT_FALSE(summary.empty()) << "the game did not sum up its input";
  unsigned long long total = 0, table = 0, local = 0, unreadable = 0, refused = 0, over = 0;
  ASSERT_EQ(std::sscanf(summary.c_str(),
                        "TUIO received %llu packets: %llu on the table's port, %llu from the game's own virtual "
                        "table; %llu unreadable, %llu from senders over the limit, %llu markers over the limits.",
                        &total, &table, &local, &unreadable, &refused, &over),
            6)
      << summary;
  EXPECT_EQ(total, table + local) << summary;
  EXPECT_LE(unreadable, total) << summary;
  EXPECT_GE(unreadable, 1000U) << summary;
  EXPECT_GT(over, 0U) << summary;
}

}  // namespace
}  // namespace mesarion::testing
