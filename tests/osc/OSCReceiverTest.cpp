// The receiver on a real UDP socket on 127.0.0.1, with a port the system picks.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "osc/OSCBundle.h"
#include "osc/OSCMessage.h"
#include "osc/OSCReceiver.h"

namespace mesarion::osc {
namespace {

using namespace std::chrono_literals;
using namespace std::string_view_literals;
using ::testing::HasSubstr;

// Generous: only a hang fails.
constexpr auto kHangTimeout = 10s;

// Owns one unbound UDP socket. Copying is disabled because two copies would close the same
// descriptor. If the socket can't be opened, the failure shows up in `send`.
class Sender {
 public:
  Sender() : fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {}
  ~Sender() { ::close(fd_); }
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;

  // A failed ASSERT returns from this function, not from the calling test. A size of 0 is valid
  // and sends an empty datagram, for which sendto returns 0.
  void send(std::int32_t port, const void* data, std::size_t size, const char* address = "127.0.0.1") const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, address, &to.sin_addr);
    ASSERT_EQ(::sendto(fd_, data, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(size));
  }
  void send(std::int32_t port, const Bytes& data) const { send(port, data.data(), data.size()); }

 private:
  int fd_;
};

// Each test gets a fresh receiver on its own port, so tests don't collide. The socket is bound
// before the test body runs, so a datagram sent before Receive is called waits in the socket's
// queue and one thread is enough.
class OSCReceiverTest : public ::testing::Test {
 protected:
  OSCReceiver receiver{0};
  Sender sender;
};

TEST_F(OSCReceiverTest, DatagramBecomesItsPacket) {
  // Port 0 was requested, so a positive number shows that LocalPort reports what the system
  // assigned.
  ASSERT_GT(receiver.LocalPort(), 0);
  sender.send(receiver.LocalPort(), OSCMessage("/tuio/2Dobj", std::string("alive")).BinaryData());
  const PacketPtr packet = receiver.Receive();
  ASSERT_NE(packet, nullptr);
  EXPECT_EQ(packet->Address(), "/tuio/2Dobj");
  EXPECT_EQ(packet->Values().size(), 1U);
}

// Null alone doesn't tell an empty datagram from a malformed one or a closed socket; the
// difference is that this case prints nothing.
TEST_F(OSCReceiverTest, EmptyDatagramGivesNoPacketAndWritesNothing) {
  sender.send(receiver.LocalPort(), nullptr, 0);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(receiver.Receive(), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(OSCReceiverTest, BundleHeaderAloneGivesAnEmptyBundle) {
  sender.send(receiver.LocalPort(), OSCBundle(77).BinaryData());
  const PacketPtr packet = receiver.Receive();
  ASSERT_NE(packet, nullptr);
  EXPECT_TRUE(packet->IsBundle());
  EXPECT_TRUE(packet->Values().empty());
}

TEST_F(OSCReceiverTest, TruncatedDatagramWritesOneLineAndTheNextOneDecodes) {
  // The `sv` suffix keeps the embedded zeros. The text is 10 bytes: 4 of address, 4 of type tags,
  // then 2 of the 4 an `i` argument needs.
  const auto truncated = "/a\0\0,i\0\0\0\1"sv;
  sender.send(receiver.LocalPort(), truncated.data(), truncated.size());
  // Both datagrams are queued before the first Receive, which must consume just the bad one.
  sender.send(receiver.LocalPort(), OSCMessage("/next", std::int32_t{2}).BinaryData());
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(receiver.Receive(), nullptr);
  const std::string console = ::testing::internal::GetCapturedStdout();
  EXPECT_THAT(console, HasSubstr("past the end"));
  EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 1);
  const PacketPtr next = receiver.Receive();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->Address(), "/next");
}

TEST_F(OSCReceiverTest, LargestDatagramArrivesWhole) {
  // The largest UDP payload over IPv4 (65,535 less the IP and UDP headers): a text
  // that ends in the datagram's last byte, its zero, with the padding left out.
  constexpr std::size_t kLargest = 65507;
  // The 13 bytes are "/big" padded to 8, the tags padded to 4, and the text's closing zero.
  constexpr std::size_t kTextLength = kLargest - 13;
  Bytes data = OSCMessage("/big", std::string(kTextLength, 'x')).BinaryData();
  // The 65,494 characters and their zero make 65,495 bytes, padded to 65,496. With the 12 bytes
  // before them that is 65,508, so this cuts a single padding byte.
  data.resize(kLargest);
  ASSERT_EQ(data.back(), 0);
  sender.send(receiver.LocalPort(), data);
  const PacketPtr packet = receiver.Receive();
  ASSERT_NE(packet, nullptr);
  EXPECT_EQ(std::get<std::string>(packet->Values()[0]).size(), kTextLength);
}

// A closed receiver returns null instead of blocking or throwing.
TEST_F(OSCReceiverTest, ReceiveAfterCloseReturnsAtOnceWithOneLine) {
  receiver.Close();
  EXPECT_FALSE(receiver.IsOpen());
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(receiver.Receive(), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "UDP socket is closed\n");
}

TEST_F(OSCReceiverTest, CloseFromAnotherThreadEndsAWaitingReceive) {
  // The future from std::async joins its thread when destroyed, so the thread is done before the
  // fixture's receiver goes away.
  auto waiting = std::async(std::launch::async, [this] { return receiver.Receive(); });
  // Whether or not the wait has begun, Close must end it.
  std::this_thread::sleep_for(20ms);
  receiver.Close();
  // Waits with a limit before calling `get`, which has none.
  ASSERT_EQ(waiting.wait_for(kHangTimeout), std::future_status::ready);
  EXPECT_EQ(waiting.get(), nullptr);
}

// The receiver was built with port 0, yet reconnecting must keep the port first assigned rather
// than pick a new one. The old socket has to be closed first, since it would still hold the port.
TEST_F(OSCReceiverTest, ConnectTwiceRebindsTheSamePortWithOneSocket) {
  const std::int32_t port = receiver.LocalPort();
  receiver.Connect();
  receiver.Connect();
  EXPECT_EQ(receiver.LocalPort(), port);
  sender.send(port, OSCMessage("/again").BinaryData());
  const PacketPtr packet = receiver.Receive();
  ASSERT_NE(packet, nullptr);
  EXPECT_EQ(packet->Address(), "/again");
}

TEST_F(OSCReceiverTest, ClosedReceiverOpensAgain) {
  receiver.Close();
  receiver.Connect();
  // Asks for the port after Connect, so the test doesn't depend on reopening with the same number.
  sender.send(receiver.LocalPort(), OSCMessage("/reopened").BinaryData());
  ASSERT_NE(receiver.Receive(), nullptr);
}

TEST_F(OSCReceiverTest, PortHeldByAnotherSocketFailsToBind) {
  try {
    OSCReceiver second(receiver.LocalPort());
    // Reached only if the second bind succeeds. An exception of another type isn't caught here and
    // fails the test as well.
    FAIL() << "bound a port that is in use";
  } catch (const std::system_error& error) {
    // Comparing with std::errc checks the portable meaning of the error, not a platform's number.
    EXPECT_EQ(error.code(), std::errc::address_in_use);
  }
  // The first one is untouched.
  sender.send(receiver.LocalPort(), OSCMessage("/still").BinaryData());
  ASSERT_NE(receiver.Receive(), nullptr);
}

TEST(OSCReceiverAddress, DefaultBindsLoopbackOnly) {
  OSCReceiver local(0);
  EXPECT_EQ(local.ListenAddress(), "127.0.0.1");
  // Another local address keeps the same port free: the socket is not on all of them.
  EXPECT_NO_THROW(OSCReceiver(local.LocalPort(), "127.0.0.2"));
}

TEST(OSCReceiverAddress, AllAddressesWhenAsked) {
  OSCReceiver everywhere(0, "0.0.0.0");
  EXPECT_THROW(OSCReceiver(everywhere.LocalPort(), "127.0.0.2"), std::system_error);
  Sender sender;
  sender.send(everywhere.LocalPort(), OSCMessage("/any").BinaryData());
  ASSERT_NE(everywhere.Receive(), nullptr);
}

TEST(OSCReceiverAddress, BadAddressOrPortFailsAtConstruction) {
  // Host names are not resolved and IPv6 is refused: the address must be numeric IPv4. These
  // errors are invalid_argument, while a failed bind gives system_error.
  EXPECT_THROW(OSCReceiver(0, "localhost"), std::invalid_argument);
  EXPECT_THROW(OSCReceiver(0, "::1"), std::invalid_argument);
  // One past the 16-bit range. Narrowed without a check it would become 0 and quietly bind a port
  // of the system's choice; -1 would become 65535.
  EXPECT_THROW(OSCReceiver(65536), std::invalid_argument);
  EXPECT_THROW(OSCReceiver(-1), std::invalid_argument);
}

}  // namespace
}  // namespace mesarion::osc
