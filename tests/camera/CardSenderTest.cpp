// The cards as the game's own TUIO client hears them over loopback: figure N as
// symbol N, with the tracker's speeds; a card taken away leaves; one sender name.
#include <gtest/gtest.h>

#include <cmath>

#include "camera/CardSender.h"
#include "tuio/TuioClient.h"
#include "tuio/TuioTestSupport.h"

namespace mesarion::camera {
namespace {

// Upper limit for each wait: the messages come back on the client's side of a socket, so a test
// may not expect them as soon as send returns.
constexpr std::chrono::seconds kWait{5};

class CardSenderTest : public ::testing::Test {
 protected:
  // The listener is added before the client connects, so no refresh can come in before there is
  // something to record it.
  void SetUp() override {
    client.addTuioListener(&listener);
    client.connect();
    ASSERT_TRUE(client.isConnected());
  }
  void TearDown() override { client.disconnect(); }

  // Port 0 lets the system pick a free port; the tests ask getPort for the real one.
  tuio::TuioClient client{0};
  tuio::testing::RecordingListener listener;
};

CardPose pose(int figure, double x, double y, double angle, double xSpeed = 0) {
  CardPose p;
  p.figure = figure;
  p.x = x;
  p.y = y;
  p.angle = angle;
  p.xSpeed = xSpeed;
  p.seen = true;
  return p;
}

TEST_F(CardSenderTest, FiguresArriveAsTheirSymbolsWithSpeedsAndLeaveWhenTakenAway) {
  CardSender sender("127.0.0.1", client.getPort());
  ASSERT_TRUE(sender.send({pose(4, 0.5, 0.542, 1.0), pose(7, 0.2, 0.3, 0)}));
  // Waiting after each send makes every step a refresh of its own before the next is sent.
  ASSERT_TRUE(listener.waitForRefreshes(1, kWait));
  ASSERT_TRUE(sender.send({pose(4, 0.52, 0.542, 1.0, 0.6), pose(7, 0.2, 0.3, 0)}));
  ASSERT_TRUE(listener.waitForRefreshes(2, kWait));
  // Leaving figure 4 out of the list is all it takes to lift it.
  ASSERT_TRUE(sender.send({pose(7, 0.2, 0.3, 0)}));
  ASSERT_TRUE(listener.waitForRefreshes(3, kWait));

  const auto objects = listener.objects();
  ASSERT_FALSE(objects.empty());
  EXPECT_EQ(objects.front().getSymbolID(), 4);
  EXPECT_FLOAT_EQ(objects.front().getY(), 0.542F);
  EXPECT_FLOAT_EQ(objects.front().getAngle(), 1.0F);
  bool movedWithSpeed = false;
  // The recording holds figure 4 at both places, so the speed is checked only on the entry at x =
  // 0.52.
  for (const auto& o : objects) {
    if (o.getSymbolID() == 4 && std::abs(o.getX() - 0.52F) < 1e-6F) movedWithSpeed = o.getXSpeed() == 0.6F;
  }
  EXPECT_TRUE(movedWithSpeed);
  const auto live = client.getTuioObjects();
  ASSERT_EQ(live.size(), 1U);
  EXPECT_EQ(live.front().getSymbolID(), 7);
}

TEST_F(CardSenderTest, ACardPutDownAgainIsANewSession) {
  CardSender sender("127.0.0.1", client.getPort());
  sender.send({pose(2, 0.5, 0.5, 0)});
  const auto first = sender.tracker().marker(2)->session;
  sender.send({});
  sender.send({pose(2, 0.5, 0.5, 0)});
  EXPECT_NE(sender.tracker().marker(2)->session, first);
}

TEST_F(CardSenderTest, NothingIsSentWhileThereIsNoPortAndTheNewPortIsFollowed) {
  std::int32_t port = 0;
  // The port is asked through a callable that captures it by reference, so the change from 0 to
  // the client's port reaches the same sender.
  CardSender sender("127.0.0.1", [&port] { return port; });
  EXPECT_FALSE(sender.send({pose(1, 0.5, 0.5, 0)}));
  port = client.getPort();
  EXPECT_TRUE(sender.send({pose(1, 0.5, 0.5, 0)}));
  ASSERT_TRUE(listener.waitForRefreshes(1, kWait));
}

}  // namespace
}  // namespace mesarion::camera
