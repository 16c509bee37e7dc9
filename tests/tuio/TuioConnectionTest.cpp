// The client on a real UDP port of 127.0.0.1 chosen by the system, fed by liblo
// playing the tracker: frames arrive on the receive thread, a second connect fails,
// disconnect ends the wait, and connect/disconnect while packets flow.
#include <arpa/inet.h>
#include <lo/lo.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TuioTestSupport.h"
#include "osc/OSCReceiver.h"
#include "tuio/TuioClient.h"

namespace mesarion::tuio {
namespace {

using namespace std::chrono_literals;
using namespace mesarion::tuio::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Generous: only a hang fails.
constexpr auto kHangTimeout = 10s;

struct LoAddressFree {
  void operator()(lo_address a) const { lo_address_free(a); }
};
using LoAddress = std::unique_ptr<std::remove_pointer_t<lo_address>, LoAddressFree>;
struct LoBundleFree {
  void operator()(lo_bundle b) const { lo_bundle_free_recursive(b); }
};
using LoBundle = std::unique_ptr<std::remove_pointer_t<lo_bundle>, LoBundleFree>;

// liblo as the tracker: alive, one set per marker, fseq, in one bundle.
class LibloTracker {
 public:
  explicit LibloTracker(std::int32_t port) : address_(lo_address_new("127.0.0.1", std::to_string(port).c_str())) {}

  void sendObjects(const std::vector<ObjectSet>& markers, std::int32_t frame) const {
    LoBundle bundle(lo_bundle_new(LO_TT_IMMEDIATE));
    lo_message alive = lo_message_new();
    lo_message_add_string(alive, "alive");
    for (const ObjectSet& marker : markers) {
      lo_message_add_int32(alive, marker.session);
    }
    lo_bundle_add_message(bundle.get(), kObj, alive);
    for (const ObjectSet& m : markers) {
      lo_message set = lo_message_new();
      lo_message_add_string(set, "set");
      lo_message_add_int32(set, m.session);
      lo_message_add_int32(set, m.symbol);
      for (const float value :
           {m.x, m.y, m.angle, m.xSpeed, m.ySpeed, m.rotationSpeed, m.motionAccel, m.rotationAccel}) {
        lo_message_add_float(set, value);
      }
      lo_bundle_add_message(bundle.get(), kObj, set);
    }
    lo_message fseq = lo_message_new();
    lo_message_add_string(fseq, "fseq");
    lo_message_add_int32(fseq, frame);
    lo_bundle_add_message(bundle.get(), kObj, fseq);
    ASSERT_GT(lo_send_bundle(address_.get(), bundle.get()), 0) << lo_address_errstr(address_.get());
  }

 private:
  LoAddress address_;
};

// For what liblo will not send: empty and broken datagrams.
void sendRaw(std::int32_t port, const void* data, std::size_t size) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  const ssize_t sent = ::sendto(fd, data, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  ::close(fd);
  ASSERT_EQ(sent, static_cast<ssize_t>(size));
}

class TuioConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    client.addTuioListener(&listener);
    client.connect();
    ASSERT_TRUE(client.isConnected());
    port = client.getPort();
    ASSERT_GT(port, 0);
    tracker = std::make_unique<LibloTracker>(port);
  }
  void TearDown() override { client.disconnect(); }

  TuioClient client{0};
  RecordingListener listener;
  std::int32_t port = 0;
  std::unique_ptr<LibloTracker> tracker;
};

TEST_F(TuioConnectionTest, TrackerFramesReachTheListener) {
  EXPECT_EQ(client.getListenAddress(), "127.0.0.1");
  tracker->sendObjects({{5, 3, 0.25F, 0.75F, 1.5F}}, 1);
  ASSERT_TRUE(listener.waitForRefreshes(1, kHangTimeout));
  tracker->sendObjects({{5, 3, 0.5F, 0.75F, 1.5F, 0.4F}}, 2);
  ASSERT_TRUE(listener.waitForRefreshes(2, kHangTimeout));
  EXPECT_THAT(listener.events(), ElementsAre("add obj 5", "refresh", "update obj 5", "refresh"));
  const auto objects = listener.objects();
  EXPECT_EQ(objects[0].getSymbolID(), 3);
  EXPECT_EQ(objects[0].getY(), 0.75F);
  EXPECT_EQ(objects[1].getX(), 0.5F);
  const auto registered = client.getTuioObject(5);
  ASSERT_TRUE(registered.has_value());
  EXPECT_EQ(registered->getX(), 0.5F);
  const TuioClient::Statistics stats = client.getStatistics();
  EXPECT_EQ(stats.packetsReceived, 2U);
  EXPECT_EQ(stats.lastAcceptedFrame, 2);
  EXPECT_TRUE(stats.connected);
  EXPECT_EQ(stats.port, port);
}

// Every scene connects again: a new session, quietly, on the sockets already open.
TEST_F(TuioConnectionTest, SecondConnectStartsASessionAndKeepsTheSocketsQuietly) {
  const std::int32_t localPort = client.getLocalPort();
  ::testing::internal::CaptureStdout();
  client.connect();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(client.isConnected());
  EXPECT_EQ(client.getPort(), port);
  EXPECT_EQ(client.getLocalPort(), localPort);
  EXPECT_EQ(client.getCurrentTime().getTotalMilliseconds(), 0);
  tracker->sendObjects({{9, 9, 0.5F, 0.5F}}, 1);
  ASSERT_TRUE(listener.waitForRefreshes(1, kHangTimeout));
  EXPECT_THAT(listener.events(), ElementsAre("add obj 9", "refresh"));
}

// The virtual table's own path and the table's port are read by the same thread.
TEST_F(TuioConnectionTest, LocalPortIsReadBesideTheTablesPort) {
  ASSERT_GT(client.getLocalPort(), 0);
  ASSERT_NE(client.getLocalPort(), port);
  LibloTracker(client.getLocalPort()).sendObjects({{1, 2, 0.5F, 0.5F}}, 900);
  ASSERT_TRUE(listener.waitForRefreshes(1, kHangTimeout));
  tracker->sendObjects({{1, 1, 0.5F, 0.5F}}, 1);
  ASSERT_TRUE(listener.waitForRefreshes(2, kHangTimeout));
  EXPECT_EQ(client.getTuioObjects().size(), 2U);
  const TuioClient::Statistics stats = client.getStatistics();
  EXPECT_EQ(stats.tablePackets, 1U);
  EXPECT_EQ(stats.packetsReceived, 2U);
  EXPECT_EQ(stats.senders, 2U);
}

TEST_F(TuioConnectionTest, DisconnectEndsABlockedReceivePromptlyAndFreesThePort) {
  std::this_thread::sleep_for(20ms);  // let the receive thread settle into its wait
  auto stopping = std::async(std::launch::async, [this] { client.disconnect(); });
  ASSERT_EQ(stopping.wait_for(kHangTimeout), std::future_status::ready);
  stopping.get();
  EXPECT_FALSE(client.isConnected());
  EXPECT_NO_THROW(osc::OSCReceiver{port}) << "the port is still bound";
}

TEST_F(TuioConnectionTest, DisconnectEmptiesTheRegistriesSilentlyAndReconnectDropsOldFrameNumbers) {
  tracker->sendObjects({{1, 1, 0.1F, 0.1F}, {2, 2, 0.2F, 0.2F}}, 50);
  ASSERT_TRUE(listener.waitForRefreshes(1, kHangTimeout));
  client.disconnect();
  EXPECT_TRUE(client.getTuioObjects().empty());
  EXPECT_EQ(client.getCurrentFrame(), 50);
  EXPECT_THAT(listener.events(), ElementsAre("add obj 1", "add obj 2", "refresh"));

  client.connect();
  ASSERT_TRUE(client.isConnected());
  EXPECT_EQ(client.getPort(), port);
  tracker->sendObjects({{3, 3, 0.3F, 0.3F}}, 1);   // within 100 of the old frame: late
  tracker->sendObjects({{3, 3, 0.3F, 0.3F}}, 51);  // accepted
  ASSERT_TRUE(listener.waitForRefreshes(2, kHangTimeout));
  EXPECT_THAT(listener.events(), ElementsAre("add obj 1", "add obj 2", "refresh", "add obj 3", "refresh"));
}

TEST_F(TuioConnectionTest, EmptyAndUndecodableDatagramsAreSkipped) {
  const char broken[] = "/tuio/2Dobj";  // no type tags
  ::testing::internal::CaptureStdout();
  sendRaw(port, nullptr, 0);
  sendRaw(port, broken, sizeof broken - 1);
  tracker->sendObjects({{4, 4, 0.4F, 0.4F}}, 1);
  const bool arrived = listener.waitForRefreshes(1, kHangTimeout);
  const std::string console = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(arrived);
  // The empty one gives "null packet" alone; the broken one the decoder's line first.
  EXPECT_THAT(console, StartsWith("null packet\n"));
  EXPECT_THAT(console,
              HasSubstr("no zero byte before the end of its packet or bundle element (position 11)\nnull packet\n"));
  EXPECT_EQ(client.getStatistics().packetsDropped, 2U);
  EXPECT_THAT(listener.events(), ElementsAre("add obj 4", "refresh"));
}

TEST(TuioConnectionAddress, AllAddressesWhenAsked) {
  TuioClient client(0, "0.0.0.0");
  RecordingListener listener;
  client.addTuioListener(&listener);
  client.connect();
  ASSERT_TRUE(client.isConnected());
  // Bound on every local address: another loopback address cannot take the port.
  EXPECT_THROW(osc::OSCReceiver(client.getPort(), "127.0.0.2"), std::system_error);
  LibloTracker(client.getPort()).sendObjects({{1, 1, 0.5F, 0.5F}}, 1);
  EXPECT_TRUE(listener.waitForRefreshes(1, kHangTimeout));
  client.disconnect();
}

// Another program holds the table's port (a second copy of the game): the client
// says why once and still hears its own virtual table.
TEST(TuioConnectionFailure, PortThatCannotBeOpenedLeavesTheLocalPortWorking) {
  osc::OSCReceiver holder(0);
  TuioClient client(holder.LocalPort());
  RecordingListener listener;
  client.addTuioListener(&listener);
  ::testing::internal::CaptureStdout();
  client.connect();
  const std::string console = ::testing::internal::GetCapturedStdout();
  EXPECT_THAT(console, StartsWith("failed to connect to port " + std::to_string(holder.LocalPort()) + "\n"));
  EXPECT_THAT(client.getPortError(), HasSubstr("Address already in use"));
  EXPECT_TRUE(client.isConnected());
  EXPECT_FALSE(client.isListening());
  EXPECT_FALSE(client.getStatistics().listening);
  LibloTracker(client.getLocalPort()).sendObjects({{1, 1, 0.5F, 0.5F}}, 1);
  EXPECT_TRUE(listener.waitForRefreshes(1, kHangTimeout));
  client.disconnect();
  EXPECT_FALSE(client.isConnected());
}

TEST(TuioConnectionFailure, SilentTrackerLeavesTheTable) {
  TuioClient client(0);
  RecordingListener listener;
  client.addTuioListener(&listener);
  // The receive thread's own look for silence, without waiting out the game's long one.
  client.setSilentSenderTimeout(std::chrono::milliseconds(300));
  client.connect();
  LibloTracker(client.getPort()).sendObjects({{1, 1, 0.5F, 0.5F}}, 1);
  ASSERT_TRUE(listener.waitForRefreshes(1, kHangTimeout));
  // Nothing more comes: after the silence the receive thread takes the marker away.
  ASSERT_TRUE(listener.waitForRefreshes(2, kHangTimeout));
  EXPECT_THAT(listener.events(), ElementsAre("add obj 1", "refresh", "remove obj 1", "refresh"));
  EXPECT_TRUE(client.getTuioObjects().empty());
  client.disconnect();
}

// Frames flow from a sender thread while the main thread reconnects and queries; run
// under ThreadSanitizer this checks the locks, and everywhere that nothing hangs.
TEST_F(TuioConnectionTest, ConnectAndDisconnectWhilePacketsFlow) {
  std::atomic<bool> sending{true};
  std::thread sender([&] {
    const LibloTracker flood(port);
    std::int32_t frame = 1;
    while (sending.load()) {
      const float x = static_cast<float>(frame % 100) / 100.0F;
      flood.sendObjects({{1, 1, x, 0.5F, 0.0F, 0.1F}, {2, 2, 0.5F, x, 0.0F, 0.0F, 0.1F}}, frame++);
      std::this_thread::sleep_for(200us);
    }
  });
  constexpr int kCycles = 20;
  std::size_t seen = 0;
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    for (int query = 0; query < 20; ++query) {
      seen += client.getTuioObjects().size();
      (void)client.getTuioObject(1);
      (void)client.getStatistics();
      std::this_thread::sleep_for(100us);
    }
    client.disconnect();
    client.connect();
    ASSERT_TRUE(client.isConnected());
  }
  const std::size_t refreshesBefore = listener.refreshTimes().size();
  const bool stillFlowing = listener.waitForRefreshes(refreshesBefore + 1, kHangTimeout);
  sending.store(false);
  sender.join();
  EXPECT_TRUE(stillFlowing);
  EXPECT_GT(client.getStatistics().packetsReceived, 0U);
  (void)seen;
}

// The table's orientation is undone once, as the table's markers come in, and never
// for the virtual table, which draws its figures where the window has them.
TEST(TuioOrientationConnection, TablesMarkersAreTurnedAndTheVirtualTablesAreNot) {
  TuioClient client(0);
  RecordingListener listener;
  client.addTuioListener(&listener);
  client.setOrientation(TableOrientation{90, false, false});
  client.connect();
  ASSERT_TRUE(client.isConnected());
  LibloTracker(client.getPort()).sendObjects({{1, 4, 0.2F, 0.1F, 0.0F, 0.5F}}, 1);
  ASSERT_TRUE(listener.waitForRefreshes(1, kHangTimeout));
  LibloTracker(client.getLocalPort()).sendObjects({{1, 5, 0.2F, 0.1F}}, 1);
  ASSERT_TRUE(listener.waitForRefreshes(2, kHangTimeout));
  client.disconnect();
  const auto objects = listener.objects();
  ASSERT_EQ(objects.size(), 2U);
  const TuioObject& fromTable = objects[0].getSymbolID() == 4 ? objects[0] : objects[1];
  const TuioObject& fromWindow = objects[0].getSymbolID() == 4 ? objects[1] : objects[0];
  EXPECT_NEAR(fromTable.getX(), 0.9F, 1e-5F);
  EXPECT_NEAR(fromTable.getY(), 0.2F, 1e-5F);
  EXPECT_NEAR(fromTable.getAngle(), 3.1415927F / 2, 1e-5F);
  EXPECT_EQ(fromWindow.getX(), 0.2F);
  EXPECT_EQ(fromWindow.getY(), 0.1F);
}

}  // namespace
}  // namespace mesarion::tuio
