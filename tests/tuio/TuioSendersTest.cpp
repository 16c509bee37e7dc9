// Sequences of datagrams from one or more senders, fed as bytes through the client's
// own receive path (decoding included): senders kept apart, ghosts that must not
// appear, a tracker that restarts or falls silent, and the bounds on what a sender
// may leave in the registry.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "TuioTestSupport.h"
#include "tuio/TuioClient.h"

namespace mesarion::tuio {
namespace {

using namespace std::chrono_literals;
using namespace mesarion::tuio::testing;
using ::testing::ElementsAreArray;

// Tells what happened by the markers' symbols, which a test chooses, rather than by
// session ids, which the client places apart for each sender.
class SymbolListener : public TuioListener {
 public:
  void addTuioObject(const TuioObject& tobj) override { events.push_back("add " + std::to_string(tobj.getSymbolID())); }
  void updateTuioObject(const TuioObject&) override {}
  void removeTuioObject(const TuioObject& tobj) override {
    events.push_back("remove " + std::to_string(tobj.getSymbolID()));
  }
  void addTuioCursor(const TuioCursor&) override { events.emplace_back("add cursor"); }
  void updateTuioCursor(const TuioCursor&) override {}
  void removeTuioCursor(const TuioCursor&) override { events.emplace_back("remove cursor"); }
  void refresh(TuioTime) override {}

  std::vector<std::string> events;
};

const osc::Endpoint kTable{0x7F000001, 50000};    // a tracker on this machine
const osc::Endpoint kVirtual{0x7F000001, 50001};  // the game's own virtual table
const osc::Endpoint kOther{0xC0A80107, 3333};     // a second tracker on the network

std::shared_ptr<osc::OSCMessage> source(const std::string& name) {
  auto message = command(kObj, "source");
  message->Append(name);
  return message;
}

// One datagram at a moment of the sequence, or, without a packet, the receive
// thread's look for silent senders at that moment.
struct Step {
  osc::Endpoint from;
  std::shared_ptr<osc::OSCPacket> packet;
  std::chrono::milliseconds at{0};
  osc::Bytes raw;  // bytes made by hand, sent in place of the packet
};

Step send(const osc::Endpoint& from, std::shared_ptr<osc::OSCPacket> packet, std::chrono::milliseconds at = 0ms) {
  return {from, std::move(packet), at, {}};
}
Step silenceCheck(std::chrono::milliseconds at) { return {{}, nullptr, at, {}}; }
Step sendBytes(const osc::Endpoint& from, osc::Bytes raw) { return {from, nullptr, 0ms, std::move(raw)}; }

void append(osc::Bytes& to, std::initializer_list<std::uint8_t> bytes) { to.insert(to.end(), bytes); }
void appendText(osc::Bytes& to, const std::string& text) {
  to.insert(to.end(), text.begin(), text.end());
  to.insert(to.end(), 4 - text.size() % 4, 0);
}
void appendElement(osc::Bytes& to, const osc::Bytes& element) {
  const auto size = static_cast<std::uint32_t>(element.size());
  append(to, {static_cast<std::uint8_t>(size >> 24U), static_cast<std::uint8_t>(size >> 16U),
              static_cast<std::uint8_t>(size >> 8U), static_cast<std::uint8_t>(size)});
  to.insert(to.end(), element.begin(), element.end());
}

// A frame as a named tracker sends it: source, alive, the sets, fseq.
std::shared_ptr<osc::OSCBundle> namedFrame(const std::string& name, const std::vector<ObjectSet>& sets,
                                           std::int32_t frame) {
  return frameOf(kObj, sets, frame, name);
}

struct SequenceCase {
  std::string name;
  std::function<std::vector<Step>()> steps;
  std::vector<std::string> events;  // the add and remove calls, in order
  std::vector<std::int32_t> left;   // symbols of the objects registered at the end
};

void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

class TuioSenderSequence : public ::testing::TestWithParam<SequenceCase> {
 protected:
  void SetUp() override {
    TuioTime::initSession();
    client.addTuioListener(&listener);
  }

  void play(const std::vector<Step>& steps) {
    const auto start = TuioClient::Clock::now();
    for (const Step& step : steps) {
      if (step.packet == nullptr && step.raw.empty()) {
        client.dropSilentSenders(start + step.at);
        continue;
      }
      const osc::Bytes& bytes = step.packet != nullptr ? step.packet->BinaryData() : step.raw;
      client.handleDatagram(osc::ByteSpan(bytes.data(), bytes.size()), step.from, start + step.at);
    }
  }

  std::vector<std::int32_t> symbolsLeft() const {
    std::vector<std::int32_t> symbols;
    for (const TuioObject& object : client.getTuioObjects()) {
      symbols.push_back(object.getSymbolID());
    }
    std::sort(symbols.begin(), symbols.end());
    return symbols;
  }

  TuioClient client;
  SymbolListener listener;
};

TEST_P(TuioSenderSequence, LeavesExactlyTheMarkersOnTheTable) {
  play(GetParam().steps());
  EXPECT_THAT(listener.events, ElementsAreArray(GetParam().events));
  EXPECT_THAT(symbolsLeft(), ElementsAreArray(GetParam().left));
}

std::vector<Step> interleavedWithEmptyFrames() {
  // The virtual table sends empty frames with frame numbers far ahead of the tracker's.
  std::vector<Step> steps;
  for (std::int32_t i = 0; i < 10; ++i) {
    steps.push_back(send(kTable, namedFrame("table-tracker", {{7, 1, 0.13F, 0.53F}}, 1 + i)));
    steps.push_back(send(kVirtual, namedFrame("mesa-virtual", {}, 900 + i)));
  }
  return steps;
}

std::vector<Step> sameSessionIdsFromTwoSenders() {
  return {send(kTable, namedFrame("table-tracker", {{1, 1, 0.2F, 0.2F}}, 1)),
          send(kVirtual, namedFrame("mesa-virtual", {{1, 2, 0.8F, 0.8F}}, 1)),
          send(kTable, namedFrame("table-tracker", {{1, 1, 0.3F, 0.2F}}, 2)),
          send(kVirtual, namedFrame("mesa-virtual", {}, 2))};
}

std::vector<Step> sendersWithoutSourceByAddress() {
  return {send(kTable, objectFrame({{1, 1, 0.2F, 0.2F}}, 1)), send(kOther, objectFrame({{1, 4, 0.6F, 0.6F}}, 1)),
          send(kOther, objectFrame({}, 2)), send(kTable, objectFrame({{1, 1, 0.2F, 0.2F}}, 2))};
}

std::vector<Step> sourceNamedOnlyNowAndThen() {
  // Packets without a source message belong to the sender last heard from there.
  return {send(kTable, namedFrame("table-tracker", {{1, 1, 0.2F, 0.2F}}, 1)),
          send(kTable, objectFrame({{1, 1, 0.2F, 0.2F}, {2, 2, 0.4F, 0.4F}}, 2)),
          send(kTable, namedFrame("table-tracker", {{2, 2, 0.4F, 0.4F}}, 3))};
}

std::vector<Step> lateFrameGhost() {
  return {send(kTable, objectFrame({{1, 1, 0.1F, 0.1F}, {2, 2, 0.2F, 0.2F}}, 10)),
          // Late: neither its removals nor its new marker may count.
          send(kTable, objectFrame({{3, 3, 0.3F, 0.3F}}, 5)), send(kTable, objectFrame({{1, 1, 0.1F, 0.1F}}, 11)),
          send(kTable, objectFrame({}, 12))};
}

std::vector<Step> aliveLessFrames() {
  return {send(kTable, objectFrame({{1, 1, 0.1F, 0.1F}}, 1)),
          send(kTable, bundle({set(ObjectSet{2, 2, 0.5F, 0.5F}), fseq(kObj, 2)})),
          send(kTable, bundle({set(ObjectSet{3, 3, 0.6F, 0.6F}), fseq(kObj, 3)})),
          send(kTable, objectFrame({{2, 2, 0.5F, 0.5F}}, 4)), send(kTable, objectFrame({}, 5))};
}

std::vector<Step> symbolChange() {
  // The tracker restarted and gave session 1 to another figure.
  return {send(kTable, objectFrame({{1, 3, 0.5F, 0.5F}}, 1)), send(kTable, objectFrame({{1, 5, 0.5F, 0.5F}}, 2))};
}

std::vector<Step> silentSender() {
  // Quiet for as long as the slowest ring, its figure stays; quiet past the timeout, it
  // has stopped while the virtual table talks on.
  const auto timeout = TuioClient::kSilentSenderTimeout;
  return {send(kTable, namedFrame("table-tracker", {{1, 1, 0.5F, 0.5F}}, 500), 0ms),
          send(kVirtual, namedFrame("mesa-virtual", {{1, 2, 0.2F, 0.2F}}, 1), 0ms),
          silenceCheck(TuioClient::kSlowestRing),
          send(kVirtual, namedFrame("mesa-virtual", {{1, 2, 0.2F, 0.2F}}, 2), timeout - 100ms),
          silenceCheck(timeout - 100ms),
          send(kVirtual, namedFrame("mesa-virtual", {{1, 2, 0.2F, 0.2F}}, 3), timeout + 100ms),
          silenceCheck(timeout + 100ms),
          // Back after a restart with a lower frame number, which would be late for the
          // sender it was: taken afresh.
          send(kTable, namedFrame("table-tracker", {{1, 6, 0.5F, 0.5F}}, 450), timeout + 500ms)};
}

std::vector<Step> nestedBundle() {
  auto outer = bundle({source("table-tracker")});
  outer->Append(bundle({alive(kObj, {4}), set(ObjectSet{4, 4, 0.4F, 0.4F})}));
  outer->Append(fseq(kObj, 1));
  return {send(kTable, outer)};
}

std::vector<Step> osc10ArgumentKinds() {
  // A peer's message with OSC 1.0 kinds that TUIO never uses, in the middle of a
  // frame: a blob, a time tag, true and nil, then an int. Read by their sizes, they
  // leave the messages after them whole.
  osc::Bytes unusual;
  appendText(unusual, "/peer/status");
  appendText(unusual, ",sbtTNi");
  appendText(unusual, "ok");
  append(unusual, {0, 0, 0, 5, 'h', 'e', 'l', 'l', 'o', 0, 0, 0});
  append(unusual, {0, 0, 0, 1, 0, 0, 0, 0});
  append(unusual, {0, 0, 0, 42});
  osc::Bytes datagram;
  appendText(datagram, "#bundle");
  append(datagram, {0, 0, 0, 0, 0, 0, 0, 1});
  appendElement(datagram, alive(kObj, {3})->BinaryData());
  appendElement(datagram, unusual);
  appendElement(datagram, set(ObjectSet{3, 3, 0.3F, 0.3F})->BinaryData());
  appendElement(datagram, fseq(kObj, 1)->BinaryData());
  return {sendBytes(kTable, std::move(datagram))};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TuioSenderSequence,
    ::testing::Values(
        SequenceCase{"TwoSendersInterleavedOneWithEmptyFrames", interleavedWithEmptyFrames, {"add 1"}, {1}},
        SequenceCase{"SameSessionIdsFromTwoSenders", sameSessionIdsFromTwoSenders, {"add 1", "add 2", "remove 2"}, {1}},
        SequenceCase{"SendersWithoutSourceAreToldApartByAddress",
                     sendersWithoutSourceByAddress,
                     {"add 1", "add 4", "remove 4"},
                     {1}},
        SequenceCase{"SourceNamedOnlyNowAndThen", sourceNamedOnlyNowAndThen, {"add 1", "add 2", "remove 1"}, {2}},
        SequenceCase{"LateFrameChangesNothing", lateFrameGhost, {"add 1", "add 2", "remove 2", "remove 1"}, {}},
        SequenceCase{"FrameWithoutAliveRemovesNothingAndAddsNoGhost",
                     aliveLessFrames,
                     {"add 1", "add 2", "add 3", "remove 1", "remove 3", "remove 2"},
                     {}},
        SequenceCase{"SymbolChangeIsARemovalAndAnAdd", symbolChange, {"add 3", "remove 3", "add 5"}, {5}},
        SequenceCase{
            "SilentSenderLeavesAndComesBackAfresh", silentSender, {"add 1", "add 2", "remove 1", "add 6"}, {2, 6}},
        SequenceCase{"NestedBundleIsRead", nestedBundle, {"add 4"}, {4}},
        SequenceCase{"OSC10ArgumentKindsLeaveTheFrameWhole", osc10ArgumentKinds, {"add 3"}, {3}}),
    [](const ::testing::TestParamInfo<SequenceCase>& param) { return param.param.name; });

TEST(TuioSenderBounds, FramesWithoutAliveCannotFillTheRegistry) {
  TuioClient client;
  SymbolListener listener;
  client.addTuioListener(&listener);
  // A hostile or broken sender: fresh session ids every frame and never an alive.
  std::int32_t session = 1;
  for (std::int32_t frame = 1; frame <= 100; ++frame) {
    std::vector<std::shared_ptr<osc::OSCMessage>> messages;
    for (int i = 0; i < 10; ++i, ++session) {
      messages.push_back(set(ObjectSet{session, 1, 0.5F, 0.5F}));
    }
    messages.push_back(fseq(kObj, frame));
    client.handlePacket(*bundle(messages), kTable);
  }
  EXPECT_EQ(client.getTuioObjects().size(), TuioClient::kMaxEntitiesPerSender);
  EXPECT_EQ(client.getStatistics().entitiesDropped, 1000 - TuioClient::kMaxEntitiesPerSender);
  // Another sender is not held back by the first one's excess.
  client.handlePacket(*objectFrame({{1, 2, 0.1F, 0.1F}}, 1), kVirtual);
  EXPECT_EQ(client.getTuioObjects().size(), TuioClient::kMaxEntitiesPerSender + 1);
  // Its alive takes the whole excess away at once.
  client.handlePacket(*objectFrame({}, 101), kTable);
  EXPECT_EQ(client.getTuioObjects().size(), 1U);
}

// Sixteen hostile senders, each bringing fresh markers and touch points every frame and
// never an alive: all of them together keep no more than the cap, the rest is counted,
// and once they say what is alive the table is free for a real tracker again.
TEST(TuioSenderBounds, AllSendersTogetherStayUnderTheCap) {
  TuioClient client;
  SymbolListener listener;
  client.addTuioListener(&listener);
  constexpr std::int32_t kFrames = 20;
  constexpr std::int32_t kFreshPerFrame = 5;  // of each profile
  std::uint64_t offered = 0;
  for (std::int32_t frame = 1; frame <= kFrames; ++frame) {
    for (std::uint16_t port = 1; port <= TuioClient::kMaxSenders; ++port) {
      std::vector<std::shared_ptr<osc::OSCMessage>> objects;
      std::vector<std::shared_ptr<osc::OSCMessage>> cursors;
      for (std::int32_t i = 0; i < kFreshPerFrame; ++i) {
        const std::int32_t session = frame * kFreshPerFrame + i;
        objects.push_back(set(ObjectSet{session, 1 + session % 9, 0.5F, 0.5F}));
        cursors.push_back(set(CursorSet{session, 0.5F, 0.5F}));
        offered += 2;
      }
      objects.push_back(fseq(kObj, frame));
      cursors.push_back(fseq(kCur, frame));
      client.handlePacket(*bundle(objects), osc::Endpoint{0x0A000001, port});
      client.handlePacket(*bundle(cursors), osc::Endpoint{0x0A000001, port});
      EXPECT_LE(client.getTuioObjects().size() + client.getTuioCursors().size(), TuioClient::kMaxLiveEntities);
    }
  }
  const auto stats = client.getStatistics();
  EXPECT_EQ(client.getTuioObjects().size() + client.getTuioCursors().size(), TuioClient::kMaxLiveEntities);
  EXPECT_EQ(stats.liveEntities, TuioClient::kMaxLiveEntities);
  EXPECT_EQ(stats.entitiesDropped, offered - TuioClient::kMaxLiveEntities);
  EXPECT_EQ(stats.senders, TuioClient::kMaxSenders);
  // The first senders took all there may be between them, none more than one may have.
  std::map<std::int64_t, std::size_t> perSender;
  for (const TuioObject& object : client.getTuioObjects()) ++perSender[object.getSessionID() >> 32];
  for (const TuioCursor& cursor : client.getTuioCursors()) ++perSender[cursor.getSessionID() >> 32];
  EXPECT_GT(perSender.size(), 2U);
  for (const auto& [sender, count] : perSender) EXPECT_LE(count, TuioClient::kMaxEntitiesPerSender) << sender;

  for (std::uint16_t port = 1; port <= TuioClient::kMaxSenders; ++port) {
    client.handlePacket(*objectFrame({}, kFrames + 1), osc::Endpoint{0x0A000001, port});
    client.handlePacket(*cursorFrame({}, kFrames + 1), osc::Endpoint{0x0A000001, port});
  }
  EXPECT_TRUE(client.getTuioObjects().empty());
  EXPECT_TRUE(client.getTuioCursors().empty());
  EXPECT_EQ(client.getStatistics().liveEntities, 0U);
  client.handlePacket(*objectFrame({{1, 4, 0.5F, 0.5F}}, kFrames + 2), osc::Endpoint{0x0A000001, 1});
  EXPECT_EQ(client.getTuioObjects().size(), 1U);
}

// A flood that ends in one frame: every entity leaves and is reported, while the
// memory the flood grew is handed back (after the frame, not under its feet).
TEST(TuioSenderBounds, AFloodThatEndsInOneFrameTakesEveryEntityAway) {
  TuioClient client;
  SymbolListener listener;
  client.addTuioListener(&listener);
  std::vector<std::int32_t> named;
  for (std::int32_t id = 1; id <= 1000; ++id) named.push_back(id);
  std::vector<std::shared_ptr<osc::OSCMessage>> messages{alive(kObj, named)};
  for (std::int32_t id = 1; id <= 30; ++id) messages.push_back(set(ObjectSet{id, id, 0.5F, 0.5F}));
  messages.push_back(fseq(kObj, 1));
  client.handlePacket(*bundle(messages), kTable);
  ASSERT_EQ(client.getTuioObjects().size(), 30U);
  listener.events.clear();
  client.handlePacket(*objectFrame({}, 2), kTable);
  EXPECT_EQ(listener.events.size(), 30U);
  EXPECT_EQ(std::count_if(listener.events.begin(), listener.events.end(),
                          [](const std::string& e) { return e.rfind("remove ", 0) == 0; }),
            30);
  EXPECT_TRUE(client.getTuioObjects().empty());
  client.handlePacket(*objectFrame({{1, 4, 0.5F, 0.5F}}, 3), kTable);
  EXPECT_EQ(client.getTuioObjects().size(), 1U);
}

// A frame that never ends may not queue without bound either.
TEST(TuioSenderBounds, AFrameThatNeverEndsQueuesNoMoreThanTheCap) {
  TuioClient client;
  SymbolListener listener;
  client.addTuioListener(&listener);
  for (std::int32_t session = 1; session <= 1000; ++session) {
    client.handlePacket(*set(ObjectSet{session, 1, 0.5F, 0.5F}), kTable);
  }
  EXPECT_EQ(client.getStatistics().entitiesDropped, 1000 - TuioClient::kMaxFrameEntries);
  client.handlePacket(*fseq(kObj, 1), kTable);
  EXPECT_EQ(client.getTuioObjects().size(), TuioClient::kMaxEntitiesPerSender);
}

TEST(TuioSenderBounds, SendersBeyondTheLimitAreRefusedUntilOneFallsSilent) {
  TuioClient client;
  const auto start = TuioClient::Clock::now();
  for (std::uint16_t port = 1; port <= TuioClient::kMaxSenders + 1; ++port) {
    client.handlePacket(*objectFrame({{1, port, 0.5F, 0.5F}}, 1), {0x7F000001, port}, start);
  }
  EXPECT_EQ(client.getTuioObjects().size(), TuioClient::kMaxSenders);
  EXPECT_EQ(client.getStatistics().packetsRefused, 1U);
  client.dropSilentSenders(start + TuioClient::kSilentSenderTimeout);
  EXPECT_TRUE(client.getTuioObjects().empty());
  EXPECT_EQ(client.getStatistics().senders, 0U);
  client.handlePacket(*objectFrame({{1, 99, 0.5F, 0.5F}}, 1), {0x7F000001, 99}, start + 3s);
  EXPECT_EQ(client.getTuioObjects().size(), 1U);
}

}  // namespace
}  // namespace mesarion::tuio
