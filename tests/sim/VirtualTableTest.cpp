#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "osc/OSCSender.h"
#include "sim/VirtualTable.h"
#include "tuio/TuioTracker.h"
#include "tuio/TuioClient.h"

namespace mesarion::sim {
namespace {

using engine::Vec2;

class VirtualTableTest : public ::testing::Test {
 protected:
  // Port 0 lets the system pick a free port. The number is known only after connect, so the table
  // gets it through a callback. The final true starts the table switched on: a single toggle turns
  // it off.
  VirtualTableTest() : client(0) {
    client.connect();
    table = std::make_unique<VirtualTable>([this] { return client.getLocalPort(); },
                                           [this] { return client.getStatistics().tablePackets; }, true);
  }
  ~VirtualTableTest() override { client.disconnect(); }

  // Sends frames until the client shows what the test waits for, or gives up.
  template <class Done>
  bool sendUntil(Done done) {
    // Gives up after 500 frames, at least one second of sleeping. The sleep gives the packets time
    // to arrive; the 1/60 s passed to update is simulated time and need not match it.
    for (int i = 0; i < 500; ++i) {
      table->update(1.0F / 60.0F);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (done()) return true;
    }
    return false;
  }

  // The client is declared first, so it is destroyed last: the table's callbacks read it and must
  // not outlive it.
  tuio::TuioClient client;
  std::unique_ptr<VirtualTable> table;
};

TEST_F(VirtualTableTest, AFigureDraggedOutOfTheTrayBecomesAMarkerOverUdp) {
  const Vec2 slot = VirtualTable::slotCentre(4);
  EXPECT_TRUE(table->pointerDown(slot));
  EXPECT_FALSE(table->tracker().isDown(4));  // still in the tray
  table->pointerMove({640, 330});
  table->pointerUp({640, 330});
  ASSERT_TRUE(table->tracker().isDown(4));
  ASSERT_TRUE(sendUntil([&] { return client.getTuioObjects().size() == 1; }));
  const auto marker = client.getTuioObjects().front();
  EXPECT_EQ(marker.getSymbolID(), 4);
  EXPECT_NEAR(marker.getX(), 0.5, 1e-5);
  // The client's y runs against the pointer's: 330 of 720 becomes 1 - 0.4583 = 0.5417.
  EXPECT_NEAR(marker.getY(), 1.0 - 330.0 / 720.0, 1e-5);
}

TEST_F(VirtualTableTest, AFigureOnTheTableCanBeMovedTurnedAndPutBack) {
  table->pointerDown(VirtualTable::slotCentre(2));
  table->pointerUp({300, 300});
  ASSERT_TRUE(sendUntil([&] { return client.getTuioObjects().size() == 1; }));
  // Picked up again near where it rests.
  EXPECT_TRUE(table->pointerDown({310, 290}));
  table->pointerUp({500, 500});
  // The grab was 10 pixels off the figure's centre in x, yet x is exactly 500 / 1280 = 0.3906: the
  // figure takes the release point, without the grab's offset.
  EXPECT_NEAR(table->tracker().marker(2)->x, 500.0 / 1280.0, 1e-5);
  EXPECT_TRUE(table->wheel({500, 500}, 2));
  EXPECT_NEAR(table->tracker().marker(2)->angle, 30.0 * M_PI / 180.0, 1e-4);
  EXPECT_TRUE(table->wheel({500, 500}, -4));
  // Two steps gave 30 degrees, so a step is 15. Four steps back lead to 30 - 60 = -30, which is
  // kept as 330: angles wrap instead of going negative.
  EXPECT_NEAR(table->tracker().marker(2)->angle, 2 * M_PI - 30.0 * M_PI / 180.0, 1e-4);
  table->pointerDown({500, 500});
  // Slot 5 is not this figure's own slot, but a release there still takes it off the table.
  table->pointerUp(VirtualTable::slotCentre(5));
  EXPECT_FALSE(table->tracker().isDown(2));
  ASSERT_TRUE(sendUntil([&] { return client.getTuioObjects().empty(); }));
}

TEST_F(VirtualTableTest, ClicksAwayFromFiguresGoToTheGame) {
  EXPECT_FALSE(table->pointerDown({640, 360}));
  EXPECT_FALSE(table->pointerUp({640, 360}));
}

TEST_F(VirtualTableTest, TurningItOffLiftsEveryFigure) {
  table->pointerDown(VirtualTable::slotCentre(1));
  table->pointerUp({200, 200});
  ASSERT_TRUE(sendUntil([&] { return client.getTuioObjects().size() == 1; }));
  table->toggle();
  EXPECT_FALSE(table->enabled());
  EXPECT_FALSE(table->pointerDown(VirtualTable::slotCentre(3)));
  // No update is called here, so the client must see the figure go without another frame from the
  // test.
  for (int i = 0; i < 500 && !client.getTuioObjects().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(client.getTuioObjects().empty());
}

// An empty table says nothing, so a real tracker's frames are never interrupted; the
// figure lifted last is sent once more, so the game sees it go.
TEST_F(VirtualTableTest, SendsOnlyWhileAFigureIsDown) {
  for (int i = 0; i < 20; ++i) table->update(1.0F / 60.0F);
  // The absence of packets cannot be polled for, so a fixed wait gives a stray one time to arrive
  // before the count is read.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(client.getStatistics().packetsReceived, 0U);

  table->pointerDown(VirtualTable::slotCentre(3));
  table->pointerUp({400, 400});
  ASSERT_TRUE(sendUntil([&] { return client.getTuioObjects().size() == 1; }));
  table->pointerDown({400, 400});
  table->pointerUp(VirtualTable::slotCentre(3));
  ASSERT_TRUE(sendUntil([&] { return client.getTuioObjects().empty(); }));
  // These frames let the closing packets go out and arrive before the count is taken; a late one
  // would otherwise look like a new packet below.
  for (int i = 0; i < 20; ++i) table->update(1.0F / 60.0F);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::uint64_t afterLift = client.getStatistics().packetsReceived;
  for (int i = 0; i < 20; ++i) table->update(1.0F / 60.0F);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(client.getStatistics().packetsReceived, afterLift);
  EXPECT_EQ(client.getStatistics().tablePackets, 0U) << "the virtual table used the table's port";
}

// A real table plugged in: its tracker's packets come on the table's port, over UDP.
class BesideARealTable : public VirtualTableTest {
 protected:
  // One frame of the real tracker (an empty table), and the wait for it to arrive.
  void realTrackerSpeaks() {
    const std::uint64_t before = client.getStatistics().tablePackets;
    tuio::TuioTracker real("mesa-real");
    osc::OSCSender("127.0.0.1", client.getPort()).Send(real.nextFrame());
    for (int i = 0; i < 500 && client.getStatistics().tablePackets == before; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_GT(client.getStatistics().tablePackets, before);
  }
  // Frames paced a little in real time, as the game's are: a burst of hundreds of
  // datagrams can overflow the client's receive buffer on a busy machine, and the
  // one lost may be the lift that a test waits for.
  void run(float seconds) {
    for (float t = 0; t < seconds; t += 1.0F / 60.0F) {
      table->update(1.0F / 60.0F);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
};

TEST_F(BesideARealTable, TheTrayStepsAsideAFewSecondsAfterTheTrackerSpeaksAndComesBackWhenItStops) {
  table->place(3, 0.5F, 0.5F);
  ASSERT_TRUE(sendUntil([&] { return client.getTuioObjects().size() == 1; }));
  realTrackerSpeaks();
  run(VirtualTable::kStepAsideSeconds - 0.5F);
  EXPECT_TRUE(table->realTrackerSeen());
  EXPECT_TRUE(table->enabled()) << "the tray went at the first packet";
  run(1.0F);
  EXPECT_FALSE(table->enabled());
  EXPECT_TRUE(table->steppedAside());
  EXPECT_FALSE(table->tracker().isDown(3)) << "a virtual figure stayed on the table without a tray";
  // The lift went out as the tray stepped aside. Waited for in real time only, as
  // game time would bring the tray back; a busy machine may take a while.
  for (int i = 0; i < 2500 && !client.getTuioObjects().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(client.getTuioObjects().empty());

  // A tracker that speaks only on change says nothing for a while: the tray stays away.
  run(VirtualTable::kTrackerSilentSeconds - VirtualTable::kStepAsideSeconds - 1.0F);
  EXPECT_FALSE(table->enabled());
  run(1.0F);
  EXPECT_TRUE(table->enabled()) << "the tracker stopped, and the tray did not come back";
  EXPECT_FALSE(table->realTrackerSeen());
}

TEST_F(BesideARealTable, F2BringsTheTrayBackAndItStaysWhileTheTrackerTalks) {
  realTrackerSpeaks();
  run(VirtualTable::kStepAsideSeconds + 0.5F);
  ASSERT_FALSE(table->enabled());
  table->toggle();
  EXPECT_TRUE(table->enabled());
  for (int i = 0; i < 3; ++i) {
    realTrackerSpeaks();
    run(VirtualTable::kStepAsideSeconds);
  }
  EXPECT_TRUE(table->enabled()) << "the tray stepped aside again against the user's choice";
  // Stopped and plugged in again: a new tracker, and the tray steps aside for it.
  run(VirtualTable::kTrackerSilentSeconds + 0.5F);
  EXPECT_TRUE(table->enabled());
  realTrackerSpeaks();
  run(VirtualTable::kStepAsideSeconds + 0.5F);
  EXPECT_FALSE(table->enabled());
}

// A tray hidden by F2 before the tracker came is not brought back when it stops.
TEST_F(BesideARealTable, ATrayTheUserHidStaysHidden) {
  table->toggle();
  realTrackerSpeaks();
  run(VirtualTable::kStepAsideSeconds + 0.5F);
  run(VirtualTable::kTrackerSilentSeconds + 0.5F);
  EXPECT_FALSE(table->enabled());
}

}  // namespace
}  // namespace mesarion::sim
