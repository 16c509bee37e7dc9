#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <thread>

#include "common/Log.h"
#include "osc/OSCReceiver.h"
#include "osc/OSCSender.h"
#include "tracking/TuioManager.h"
#include "TuioTestSupport.h"

namespace mesarion::tracking {
namespace {

using CorvelleLibrary::TuioManager;
namespace t = tuio::testing;

class TuioManagerTest : public ::testing::Test {
 protected:
  // Port 0 asks the system for a free port, so tests do not collide with a running tracker or with
  // each other.
  TuioManagerTest() : manager(TuioManager::Instance()) { manager.TuioPort(0); }
  ~TuioManagerTest() override { TuioManager::DestroyInstance(); }

  // A whole frame handed to the client, as the receive loop would.
  void frame(const std::vector<t::ObjectSet>& objects, std::int32_t number) {
    manager.Client()->handlePacket(*t::objectFrame(objects, number));
  }
  void cursors(const std::vector<t::CursorSet>& list, std::int32_t number) {
    manager.Client()->handlePacket(*t::cursorFrame(list, number));
  }

  TuioManager& manager;
};

TEST_F(TuioManagerTest, ReportsNothingBeforeAnyFrame) {
  EXPECT_FALSE(manager.IsMarkerAlive(4));
  EXPECT_FALSE(manager.GetMarker(4).has_value());
  EXPECT_FALSE(manager.GetCursor().has_value());
  EXPECT_EQ(manager.GetObjectCount(), 0);
  EXPECT_EQ(manager.GetCursorCount(), 0);
}

TEST_F(TuioManagerTest, FollowsAMarkerFrameByFrame) {
  // 10 is the session id and 4 the symbol; the manager is asked by symbol.
  frame({{10, 4, 0.25F, 0.5F, 1.0F}}, 1);
  ASSERT_TRUE(manager.IsMarkerAlive(4));
  auto m = manager.GetMarker(4);
  ASSERT_TRUE(m.has_value());
  EXPECT_FLOAT_EQ(m->getX(), 0.25F);
  EXPECT_FLOAT_EQ(m->getAngle(), 1.0F);
  frame({{10, 4, 0.75F, 0.5F, 2.0F}}, 2);
  // Fetched again because the earlier result is a copy that does not follow later frames.
  m = manager.GetMarker(4);
  EXPECT_FLOAT_EQ(m->getX(), 0.75F);
  EXPECT_FLOAT_EQ(m->getAngle(), 2.0F);
  frame({}, 3);
  EXPECT_FALSE(manager.IsMarkerAlive(4));
  EXPECT_FALSE(manager.GetMarker(4).has_value());
}

// Sessions 10 and 11 share symbol 7. The one seen first answers until it leaves, though both are
// counted.
TEST_F(TuioManagerTest, TwoMarkersOfOneSymbolGiveTheFirstUntilItGoes) {
  frame({{10, 7, 0.1F, 0.1F}}, 1);
  frame({{10, 7, 0.1F, 0.1F}, {11, 7, 0.9F, 0.9F}}, 2);
  EXPECT_FLOAT_EQ(manager.GetMarker(7)->getX(), 0.1F);
  EXPECT_EQ(manager.GetObjectCount(), 2);
  frame({{11, 7, 0.9F, 0.9F}}, 3);
  EXPECT_FLOAT_EQ(manager.GetMarker(7)->getX(), 0.9F);
}

// The client numbers cursors itself from 0, so session 50 is cursor 0 and asking for 50 finds
// nothing. GetCursor moves on to the next cursor when the first goes.
TEST_F(TuioManagerTest, CursorsAreFoundByTheClientsCursorIds) {
  cursors({{50, 0.2F, 0.2F}}, 1);
  cursors({{50, 0.2F, 0.2F}, {51, 0.6F, 0.6F}}, 2);
  EXPECT_FLOAT_EQ(manager.GetCursor()->getX(), 0.2F);
  EXPECT_TRUE(manager.IsCursorAlive(0));
  EXPECT_TRUE(manager.IsCursorAlive(1));
  EXPECT_FALSE(manager.IsCursorAlive(50));
  cursors({{51, 0.6F, 0.6F}}, 3);
  EXPECT_FLOAT_EQ(manager.GetCursor()->getX(), 0.6F);
}

// Every figure of every scene connects: the port opens once and the log says so once,
// with no alarming lines for the connects that only start a new session.
TEST_F(TuioManagerTest, ManyConnectsOpenThePortOnceAndSayItOnce) {
  // Must exist before the connects so that it records their lines.
  engine::log::Capture log;
  ::testing::internal::CaptureStdout();
  for (int i = 0; i < 9; ++i) manager.Connect();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(manager.IsConnected());
  const std::string line =
      "Listening for a table's TUIO tracker on 127.0.0.1:" + std::to_string(manager.TuioPort()) + ".";
  EXPECT_EQ(log.count(line), 1U);
  std::size_t debugLines = 0;
  for (const engine::LogLine& l : log.lines()) {
    debugLines += l.level == engine::LogLevel::Debug && l.text.find("new session") != std::string::npos ? 1 : 0;
    EXPECT_NE(l.level, engine::LogLevel::Error) << l.text;
  }
  // Nine connects leave one "new session" line, so the repeats do not fill the log.
  EXPECT_EQ(debugLines, 1U);
  manager.Disconnect();
  EXPECT_FALSE(manager.IsConnected());
  EXPECT_EQ(log.count("Stopped listening to TUIO port " + std::to_string(manager.TuioPort()) + "."), 1U);
}

TEST_F(TuioManagerTest, APortHeldByAnotherProgramIsOneErrorWithTheReason) {
  // Keeps its port bound until the test ends, so each connect below meets a port in use.
  osc::OSCReceiver holder(0);
  manager.TuioPort(holder.LocalPort());
  engine::log::Capture log;
  ::testing::internal::CaptureStdout();
  for (int i = 0; i < 9; ++i) manager.Connect();
  ::testing::internal::GetCapturedStdout();
  std::size_t errors = 0;
  for (const engine::LogLine& l : log.lines()) {
    if (l.level != engine::LogLevel::Error) continue;
    ++errors;
    EXPECT_THAT(l.text, ::testing::HasSubstr(std::to_string(holder.LocalPort())));
    EXPECT_THAT(l.text, ::testing::HasSubstr("Address already in use"));
  }
  // Nine failed attempts are reported once, not once per figure.
  EXPECT_EQ(errors, 1U);
  // The game's own path still works: the virtual table is not lost with the port.
  EXPECT_TRUE(manager.IsConnected());
  // The client has a local port even though the requested one was taken.
  EXPECT_GT(manager.Client()->getLocalPort(), 0);
}

TEST_F(TuioManagerTest, ASecondManagerIsRefused) {
  engine::log::Capture log;
  // The fixture already holds the shared instance, so this one gets no client. Connecting and
  // querying it must still return normally.
  TuioManager second;
  EXPECT_TRUE(log.contains(engine::LogLevel::Error, "Trying to create two instances of singleton."));
  EXPECT_EQ(second.Client(), nullptr);
  EXPECT_FALSE(second.IsConnected());
  second.Connect();
  EXPECT_FALSE(second.IsMarkerAlive(1));
}

TEST_F(TuioManagerTest, AReconnectedManagerHearsTheTableAgain) {
  manager.Connect();
  frame({{10, 4, 0.25F, 0.5F}}, 1);
  manager.Disconnect();
  // Nothing stale stays alive across a reconnection.
  EXPECT_FALSE(manager.IsMarkerAlive(4));
  // Frame numbers start again at 1 after this. The client must accept that, not drop the frame as
  // one it has already seen.
  manager.Connect();
  ASSERT_TRUE(manager.IsConnected());
  frame({{12, 4, 0.5F, 0.5F}}, 1);
  EXPECT_TRUE(manager.IsMarkerAlive(4));
  EXPECT_EQ(manager.GetObjectCount(), 1);
}

// The receive thread applies frames while the main thread asks; run under
// ThreadSanitizer this shows the copies are taken under the lock.
TEST_F(TuioManagerTest, QueriesDuringFramesSeeWholeCopies) {
  std::atomic<bool> stop{false};
  std::thread feeder([&] {
    for (std::int32_t n = 1; !stop; ++n) {
      const float x = static_cast<float>(n % 100) / 100.0F;
      // x, y and angle carry the same value, so a copy mixing two frames would show up as unequal
      // fields.
      frame({{10, 4, x, x, x}}, n);
    }
  });
  int seen = 0;
  // Counts only queries that found the marker, since early ones may run before the first frame.
  // The checks inside are EXPECT because an ASSERT would return with the thread unjoined, which
  // ends the program.
  while (seen < 2000) {
    if (auto m = manager.GetMarker(4)) {
      EXPECT_FLOAT_EQ(m->getX(), m->getY());
      EXPECT_FLOAT_EQ(m->getX(), m->getAngle());
      ++seen;
    }
    manager.GetObjectCount();
  }
  // Has to come before the join, as the feeder loops until it sees this.
  stop = true;
  feeder.join();
}

// Undecodable datagrams and frames with a bad value on the table's port, good frames
// on both ports: the summary's parts add up to its whole, with nothing underflowing.
TEST_F(TuioManagerTest, TheSummaryAddsUpAfterAMixedFlood) {
  ::testing::internal::CaptureStdout();
  manager.Connect();
  ASSERT_TRUE(manager.IsConnected());
  osc::OSCSender table("127.0.0.1", manager.TuioPort());
  osc::OSCSender local("127.0.0.1", manager.Client()->getLocalPort());
  const std::string cut = "/tuio/2Dobj";  // no type tags: undecodable
  const osc::Bytes undecodable(cut.begin(), cut.end());
  const osc::Bytes badValue = t::objectFrame({{1, 1, std::numeric_limits<float>::quiet_NaN(), 0.5F}}, 1)->BinaryData();
  constexpr int kRounds = 10;
  for (int i = 0; i < kRounds; ++i) {
    table.Send(undecodable);
    table.Send({});
    table.Send(badValue);
    table.Send(t::objectFrame({{2, 2, 0.5F, 0.5F}}, 1 + i)->BinaryData());
    local.Send(t::objectFrame({{3, 3, 0.5F, 0.5F}}, 1 + i)->BinaryData());
    local.Send({});
  }
  constexpr std::uint64_t kTable = 4 * kRounds;
  constexpr std::uint64_t kLocal = 2 * kRounds;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (manager.Client()->getStatistics().packetsReceived < kTable + kLocal &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  engine::log::Capture log;
  manager.Disconnect();
  ::testing::internal::GetCapturedStdout();
  const auto stats = manager.Client()->getStatistics();
  EXPECT_EQ(stats.tablePackets, kTable);
  EXPECT_EQ(stats.localPackets, kLocal);
  EXPECT_EQ(stats.packetsReceived, stats.tablePackets + stats.localPackets + stats.directPackets);
  EXPECT_EQ(stats.packetsDropped, 4U * kRounds);
  EXPECT_EQ(log.count("TUIO received 60 packets: 40 on the table's port, 20 from the game's own virtual table; "
                      "40 unreadable, 0 from senders over the limit, 0 markers over the limits."),
            1U);
}

// A packet handed in by the game itself (a test, a tool) is a part of the whole too.
TEST(TuioManagerSummary, NamesEveryPathThatCarriedPackets) {
  tuio::TuioClient::Statistics stats;
  stats.tablePackets = 3;
  stats.localPackets = 0;
  stats.directPackets = 2;
  stats.packetsReceived = 5;
  stats.packetsDropped = 1;
  stats.entitiesDropped = 7;
  EXPECT_EQ(TuioManager::Summary(stats),
            "TUIO received 5 packets: 3 on the table's port, 0 from the game's own virtual table, 2 handed in by "
            "the game; 1 unreadable, 0 from senders over the limit, 7 markers over the limits.");
}

// The game's own camera sends on the virtual table's port; its packets are named as its.
TEST(TuioManagerSummary, NamesTheCamerasPackets) {
  tuio::TuioClient::Statistics stats;
  stats.tablePackets = 0;
  stats.localPackets = 30;
  stats.cameraPackets = 25;
  stats.packetsReceived = 30;
  EXPECT_EQ(TuioManager::Summary(stats),
            "TUIO received 30 packets: 0 on the table's port, 30 from the game's own virtual table and camera (25 of "
            "them from the camera); 0 unreadable, 0 from senders over the limit, 0 markers over the limits.");
}

}  // namespace
}  // namespace mesarion::tracking
