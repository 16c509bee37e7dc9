// The client's handling of TUIO messages without a socket: frames, their acceptance,
// the registries, the listener calls and the cursor ids.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tuio/TuioClient.h"
#include "TuioTestSupport.h"

namespace mesarion::tuio {
namespace {

using namespace std::chrono_literals;
using namespace mesarion::tuio::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Packets go straight into handlePacket on the test's own thread, so a test can check the
// listener's record as soon as feed returns. The client is given the listener's address, so the
// listener has to live for as long as frames are fed.
class TuioClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TuioTime::initSession();
    client.addTuioListener(&listener);
  }

  void feed(const std::shared_ptr<osc::OSCPacket>& packet) { client.handlePacket(*packet); }

  // Feeds the packet and returns what it wrote to the console.
  std::string feedCapturing(const std::shared_ptr<osc::OSCPacket>& packet) {
    ::testing::internal::CaptureStdout();
    feed(packet);
    return ::testing::internal::GetCapturedStdout();
  }

  // Lists the ids in registry order and keeps duplicates, so a caller can find a shared id by
  // comparing the list's length with that of a set built from it.
  std::vector<std::int32_t> cursorIDs() const {
    std::vector<std::int32_t> ids;
    for (const TuioCursor& cursor : client.getTuioCursors()) {
      ids.push_back(cursor.getCursorID());
    }
    return ids;
  }

  TuioClient client;
  RecordingListener listener;
};

TEST_F(TuioClientTest, FreshClientAddsTheObjectAtRestThenRefreshes) {
  // The set reads session 5, symbol 12, x 0.3, y 0.4, angle 1.0, then x and y speed, rotation
  // speed, motion and rotation acceleration. The last five are non-zero on purpose, so that the
  // zero speeds below show they were dropped.
  feed(objectFrame({{5, 12, 0.3F, 0.4F, 1.0F, 0.5F, 0.5F, 0.1F, 2.0F, 1.0F}}, 1));
  EXPECT_THAT(listener.events(), ElementsAre("add obj 5", "refresh"));
  const TuioObject added = listener.objects().at(0);
  EXPECT_EQ(added.getSymbolID(), 12);
  EXPECT_EQ(added.getX(), 0.3F);
  EXPECT_EQ(added.getY(), 0.4F);
  EXPECT_EQ(added.getAngle(), 1.0F);
  // The introducing set's motion is not kept.
  EXPECT_EQ(added.getXSpeed(), 0);
  EXPECT_EQ(added.getRotationSpeed(), 0);
  EXPECT_EQ(added.getTuioState(), TuioContainer::TUIO_ADDED);
  EXPECT_EQ(client.getCurrentFrame(), 1);
  EXPECT_EQ(added.getTuioTime(), client.getCurrentTime());
  EXPECT_EQ(listener.refreshTimes().at(0), client.getCurrentTime());
  ASSERT_TRUE(client.getTuioObject(5).has_value());
  EXPECT_EQ(client.getTuioObjects().size(), 1U);
}

TEST_F(TuioClientTest, UnchangedSetCostsNothing) {
  feed(objectFrame({{5, 12, 0.3F, 0.4F, 1.0F}}, 1));
  listener.clear();
  feed(objectFrame({{5, 12, 0.3F, 0.4F, 1.0F}}, 2));
  // An accepted frame still ends in a refresh when nothing moved; what must be missing is the
  // "update obj 5" between.
  EXPECT_THAT(listener.events(), ElementsAre("refresh"));
}

// A known session with another symbol is another figure: a tracker that restarted
// and numbers its sessions from 1 again must not leave figure 3 following figure 5.
TEST_F(TuioClientTest, SymbolChangeOfAKnownSessionIsARemovalAndAnAdd) {
  feed(objectFrame({{5, 12, 0.3F, 0.4F}}, 1));
  listener.clear();
  feed(objectFrame({{5, 99, 0.3F, 0.4F}}, 2));
  EXPECT_THAT(listener.events(), ElementsAre("remove obj 5", "add obj 5", "refresh"));
  // The first recorded object is the one handed to the remove call, so it still carries symbol 12,
  // while the registry already holds the new one with 99.
  EXPECT_EQ(listener.objects().at(0).getSymbolID(), 12);
  EXPECT_EQ(client.getTuioObject(5)->getSymbolID(), 99);
}

TEST_F(TuioClientTest, MoveWithoutVelocityDerivesTheSpeedFromThePath) {
  feed(objectFrame({{5, 12, 0.3F, 0.4F}}, 1));
  std::this_thread::sleep_for(5ms);  // so that the two frames differ in time
  // The set leaves all motion values at 0, so the client works the speed out itself: 0.2 to the
  // right over the time since the last point. Without the sleep above that time could be zero.
  feed(objectFrame({{5, 12, 0.5F, 0.4F}}, 2));
  ASSERT_THAT(listener.events(), ElementsAre("add obj 5", "refresh", "update obj 5", "refresh"));
  const TuioObject moved = *client.getTuioObject(5);
  EXPECT_EQ(moved.getX(), 0.5F);
  EXPECT_GT(moved.getXSpeed(), 0);  // derived, not the 0 that was sent
  EXPECT_EQ(moved.getPath().size(), 2U);
}

TEST_F(TuioClientTest, MoveWithVelocityStoresTheSentMotion) {
  feed(objectFrame({{5, 12, 0.3F, 0.4F}}, 1));
  // A non-zero speed in the set makes the client store what was sent, so no pause between the
  // frames is needed here. The rotation values 0.3 and 0.25 are why the state ends as
  // TUIO_ROTATING.
  feed(objectFrame({{5, 12, 0.5F, 0.4F, 0.2F, 0.7F, 0.0F, 0.3F, 1.5F, 0.25F}}, 2));
  const TuioObject moved = *client.getTuioObject(5);
  EXPECT_EQ(moved.getXSpeed(), 0.7F);
  EXPECT_EQ(moved.getRotationSpeed(), 0.3F);
  EXPECT_EQ(moved.getMotionAccel(), 1.5F);
  EXPECT_EQ(moved.getAngle(), 0.2F);
  EXPECT_EQ(moved.getTuioState(), TuioObject::TUIO_ROTATING);
  EXPECT_EQ(moved.getTuioTime(), client.getCurrentTime());
}

// One frame number sent after frame 500, with what must follow: whether its content is taken,
// which number the client then reports, and whether the time stamp was renewed.
struct FrameCase {
  std::string name;
  std::int32_t frame;
  bool accepted;
  std::int32_t frameAfter;
  bool newTimeStamp;
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second
// ::testing::Test base beside the one TuioClientTest already has.
class TuioFrameAcceptance : public TuioClientTest, public ::testing::WithParamInterface<FrameCase> {};

// From currentFrame 500, each case by itself; the frame carries a new object, so an
// accepted one adds it and a late one drops it.
TEST_P(TuioFrameAcceptance, AroundFrame500) {
  // An empty frame sets the current number to 500 without registering anything, so the object 8
  // fed later is new in each case.
  feed(objectFrame({}, 500));
  const TuioTime stamp500 = client.getCurrentTime();
  listener.clear();
  std::this_thread::sleep_for(2ms);  // a new stamp would differ

  feed(objectFrame({{8, 1, 0.5F, 0.5F}}, GetParam().frame));
  if (GetParam().accepted) {
    EXPECT_THAT(listener.events(), ElementsAre("add obj 8", "refresh"));
  } else {
    EXPECT_THAT(listener.events(), IsEmpty());
    EXPECT_FALSE(client.getTuioObject(8).has_value());
  }
  EXPECT_EQ(client.getCurrentFrame(), GetParam().frameAfter);
  EXPECT_EQ(!(client.getCurrentTime() == stamp500), GetParam().newTimeStamp);
}

// The window for late frames is 100 wide: 500 - 400 = 100 is still late, while 500 - 399 = 101
// counts as a tracker that started over, and 399 becomes the current number. The stamp is renewed
// for a higher number, so 399 and a repeated 500 keep the old one. 0 and -1 stand outside the
// numbering: their content is taken, but the current number stays 500.
INSTANTIATE_TEST_SUITE_P(Cases, TuioFrameAcceptance,
                         ::testing::Values(FrameCase{"Frame450IsLate", 450, false, 500, false},
                                           FrameCase{"Frame400HundredBelowIsLate", 400, false, 500, false},
                                           FrameCase{"Frame399IsAcceptedWithoutNewStamp", 399, true, 399, false},
                                           FrameCase{"SameFrameIsAcceptedWithoutNewStamp", 500, true, 500, false},
                                           FrameCase{"NextFrameIsAcceptedWithNewStamp", 501, true, 501, true},
                                           FrameCase{"Frame0IsNeverLate", 0, true, 500, false},
                                           FrameCase{"FrameMinus1IsNeverLate", -1, true, 500, false}),
                         [](const ::testing::TestParamInfo<FrameCase>& param) { return param.param.name; });

TEST_F(TuioClientTest, UnnumberedFrameRenewsTheStampOnlyAfterAHundredMilliseconds) {
  feed(objectFrame({}, 1));
  const TuioTime first = client.getCurrentTime();
  feed(objectFrame({}, 0));
  EXPECT_EQ(client.getCurrentTime(), first);
  std::this_thread::sleep_for(150ms);
  // 150 ms is past the 100 ms limit, so this frame gets a new stamp although it has no number,
  // whereas the 0 sent right after frame 1 did not. Neither replaces the current number 1.
  feed(objectFrame({}, -1));
  EXPECT_GT(client.getCurrentTime().getTotalMilliseconds(), first.getTotalMilliseconds() + 100);
  EXPECT_EQ(client.getCurrentFrame(), 1);
}

TEST_F(TuioClientTest, LateFrameChangesNothingAndTheNextAliveRemoves) {
  feed(objectFrame({{1, 1, 0.1F, 0.1F}, {2, 2, 0.2F, 0.2F}}, 10));
  listener.clear();
  // 5 is 5 below the current 10, well inside the window of 100. Dropping the frame must also leave
  // object 2 unmarked and still known as alive, or frame 11 would find nothing to remove.
  feed(objectFrame({{1, 1, 0.1F, 0.1F}}, 5));  // late: the removal of 2 is dropped
  EXPECT_THAT(listener.events(), IsEmpty());
  EXPECT_EQ(client.getTuioObject(2)->getTuioState(), TuioContainer::TUIO_ADDED);
  feed(objectFrame({{1, 1, 0.1F, 0.1F}}, 11));
  EXPECT_THAT(listener.events(), ElementsAre("remove obj 2", "refresh"));
  EXPECT_FALSE(client.getTuioObject(2).has_value());
}

TEST_F(TuioClientTest, EmptyAliveRemovesEveryEntityBeforeItLeaves) {
  feed(objectFrame({{1, 1, 0.1F, 0.1F}, {2, 2, 0.2F, 0.2F}, {3, 3, 0.3F, 0.3F}}, 1));
  std::vector<bool> registeredDuringCall;
  // The hook asks the client for the object from inside the listener call. It proves that the
  // entity is still registered at that moment, and also that a listener may query the client
  // without hanging it.
  listener.onEvent = [&](const std::string&, std::int64_t id) {
    registeredDuringCall.push_back(client.getTuioObject(id).has_value());
  };
  // Clearing drops the recorded events and objects of frame 1 but keeps the hook, which is set
  // before it.
  listener.clear();
  feed(objectFrame({}, 2));
  EXPECT_THAT(listener.events(), ElementsAre("remove obj 1", "remove obj 2", "remove obj 3", "refresh"));
  // Three entries and no fourth: the hook does not run for the refresh.
  EXPECT_THAT(registeredDuringCall, ElementsAre(true, true, true));
  EXPECT_TRUE(client.getTuioObjects().empty());
  for (const TuioObject& removed : listener.objects()) {
    EXPECT_EQ(removed.getTuioState(), TuioContainer::TUIO_REMOVED);
    EXPECT_EQ(removed.getTuioTime(), client.getCurrentTime());
  }
}

TEST_F(TuioClientTest, AddIsReportedAfterTheEntityIsRegistered) {
  bool registered = false;
  listener.onEvent = [&](const std::string&, std::int64_t id) { registered = client.getTuioObject(id).has_value(); };
  feed(objectFrame({{4, 4, 0.4F, 0.4F}}, 1));
  EXPECT_TRUE(registered);
}

TEST_F(TuioClientTest, RemovedByAliveWithNewValuesInTheSameFrameIsOnlyRemoved) {
  feed(objectFrame({{1, 1, 0.1F, 0.1F}}, 1));
  listener.clear();
  // The alive comes first, so object 1 is already marked for removal when its set arrives. The new
  // position 0.9 must not queue an update for an entity that is leaving.
  feed(bundle({alive(kObj, {}), set(ObjectSet{1, 1, 0.9F, 0.9F}), fseq(kObj, 2)}));
  EXPECT_THAT(listener.events(), ElementsAre("remove obj 1", "refresh"));
  EXPECT_FALSE(client.getTuioObject(1).has_value());
}

TEST_F(TuioClientTest, SetBeforeTheAliveThatDropsTheEntityStillRemovesIt) {
  // The removal is queued after the change; the entity must still leave, or it would
  // stay on the table for ever, since no later alive names it.
  feed(objectFrame({{1, 1, 0.1F, 0.1F}}, 1));
  listener.clear();
  feed(bundle({set(ObjectSet{1, 1, 0.2F, 0.1F, 0.0F, 0.5F}), alive(kObj, {}), fseq(kObj, 2)}));
  // The events come out in the order in which they were queued, so here, unlike when the alive
  // comes first, the listener still hears the change.
  EXPECT_THAT(listener.events(), ElementsAre("update obj 1", "remove obj 1", "refresh"));
  EXPECT_FALSE(client.getTuioObject(1).has_value());
}

TEST_F(TuioClientTest, TwoSetsForTheSameNewIdAddItOnce) {
  // Session 6 is not registered until the fseq, so the second set must be matched against the add
  // that is still waiting. The first set wins: x stays 0.1.
  feed(bundle({alive(kObj, {6}), set(ObjectSet{6, 1, 0.1F, 0.1F}), set(ObjectSet{6, 1, 0.2F, 0.2F}), fseq(kObj, 1)}));
  EXPECT_THAT(listener.events(), ElementsAre("add obj 6", "refresh"));
  EXPECT_EQ(client.getTuioObject(6)->getX(), 0.1F);
}

// A set for an id its frame's alive list leaves out: the entity comes, and the next
// alive that does not name it takes it away again, so stray sets from a faulty or
// hostile sender cannot pile up in the registry.
TEST_F(TuioClientTest, SetForAnIdTheAliveDoesNotNameLeavesWithTheNextAlive) {
  feed(bundle({alive(kObj, {1}), set(ObjectSet{1, 1, 0.1F, 0.1F}), set(ObjectSet{7, 7, 0.5F, 0.5F}), fseq(kObj, 1)}));
  // Numbered 2 because objects and cursors share one frame counter. Cursor 2 gets cursor id 0 and
  // the stray cursor 8 gets id 1.
  feed(bundle({alive(kCur, {2}), set(CursorSet{2, 0.1F, 0.1F}), set(CursorSet{8, 0.5F, 0.5F}), fseq(kCur, 2)}));
  EXPECT_EQ(client.getTuioObjects().size(), 2U);
  EXPECT_EQ(client.getTuioCursors().size(), 2U);
  listener.clear();
  for (std::int32_t f = 3; f < 10; ++f) {
    // Both frames of a round use the same number f, which works because a frame equal to the
    // current one is accepted.
    feed(bundle({alive(kObj, {1}), set(ObjectSet{1, 1, 0.1F, 0.1F}), fseq(kObj, f)}));
    feed(bundle({alive(kCur, {2}), set(CursorSet{2, 0.1F, 0.1F}), fseq(kCur, f)}));
  }
  EXPECT_THAT(listener.events(), ::testing::Contains("remove obj 7"));
  EXPECT_THAT(listener.events(), ::testing::Contains("remove cur 8"));
  EXPECT_EQ(client.getTuioObjects().size(), 1U);
  EXPECT_EQ(client.getTuioCursors().size(), 1U);
  // With cursor 8 gone its id 1 is given up, and the highest id falls back to 0, the one cursor 2
  // holds.
  EXPECT_EQ(client.getMaxCursorID(), 0);
}

TEST_F(TuioClientTest, IgnoredCommandsAndAddresses) {
  auto source = command(kObj, "source");
  source->Append(std::string("tracker@host"));
  auto blob = command("/tuio/2Dblb", "set");
  blob->Append(std::int32_t{1});
  const std::string console =
      feedCapturing(bundle({source, blob, command("/other", "alive"), alive(kObj, {}), fseq(kObj, 1)}));
  EXPECT_EQ(console, "");
  EXPECT_THAT(listener.events(), ElementsAre("refresh"));
}

struct MalformedCase {
  std::string name;
  std::shared_ptr<osc::OSCPacket> bad;
  std::string console;
};

class TuioMalformedMessage : public TuioClientTest, public ::testing::WithParamInterface<MalformedCase> {};

// The bad message ends its packet with one console line: the fseq after it is never
// handled, but what came before stays queued for the next accepted frame.
TEST_P(TuioMalformedMessage, EndsThePacketAndKeepsEarlierEntries) {
  const std::string console =
      feedCapturing(bundle({alive(kObj, {7}), set(ObjectSet{7, 3, 0.5F, 0.5F}),
                            std::dynamic_pointer_cast<osc::OSCMessage>(GetParam().bad), fseq(kObj, 1)}));
  EXPECT_THAT(console, HasSubstr(GetParam().console));
  EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 1);
  EXPECT_THAT(listener.events(), IsEmpty());
  feed(bundle({fseq(kObj, 2)}));
  EXPECT_THAT(listener.events(), ElementsAre("add obj 7", "refresh"));
}

// Appends the values with exactly the types given, which allows wrong types and missing arguments.
// An empty list gives a message without even a command.
std::shared_ptr<osc::OSCPacket> withArguments(const char* address, std::vector<osc::Value> values) {
  auto message = std::make_shared<osc::OSCMessage>(address);
  for (auto& value : values) {
    message->Append(std::move(value));
  }
  return message;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TuioMalformedMessage,
    ::testing::Values(MalformedCase{"NoArgumentsWhateverTheAddress", withArguments("/anything", {}), "no arguments"},
                      MalformedCase{"CommandNotAText", withArguments(kObj, {std::int32_t{1}}),
                                    "argument 0 is not a text"},
                      MalformedCase{"FloatSentAsDouble",
                                    withArguments(kObj, {std::string("set"), std::int32_t{8}, std::int32_t{1}, 0.5,
                                                         0.5F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F}),
                                    "argument 3 is not a 32-bit float"},
                      MalformedCase{"SetCutShort", withArguments(kObj, {std::string("set"), std::int32_t{8}}),
                                    "argument 2 is missing"},
                      MalformedCase{"FrameNumberAsFloat", withArguments(kObj, {std::string("fseq"), 1.0F}),
                                    "argument 1 is not a 32-bit integer"},
                      MalformedCase{"CursorIdAsLong", withArguments(kCur, {std::string("alive"), std::int64_t{1}}),
                                    "argument 1 is not a 32-bit integer"},
                      MalformedCase{"XNotANumber", set(ObjectSet{8, 1, std::numeric_limits<float>::quiet_NaN(), 0.5F}),
                                    "argument 3 is not a position on the surface"},
                      MalformedCase{"CursorYInfinite", set(CursorSet{8, 0.5F, std::numeric_limits<float>::infinity()}),
                                    "argument 3 is not a position on the surface"}),
    [](const ::testing::TestParamInfo<MalformedCase>& param) { return param.param.name; });

// A `set` with a value that is no reading of a figure: not finite, or far off the surface.
struct BadValueCase {
  const char* name;
  ObjectSet set;  // for session 7, symbol 3, which stands at (0.5, 0.5)
  int argument;   // the argument named in the console line
};

class TuioBadValue : public TuioClientTest, public ::testing::WithParamInterface<BadValueCase> {};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The bad `set` is refused whole and its packet counted as unreadable; as with any bad
// message, the rest of the bundle is skipped, the marker stays where it was, and what
// came before it in the frame waits for the next accepted fseq.
TEST_P(TuioBadValue, IsRefusedAndCountedAndTheMarkerStaysWhereItWas) {
  const BadValueCase& c = GetParam();
  feed(objectFrame({{7, 3, 0.5F, 0.5F, 1.0F}}, 1));
  listener.clear();
  const std::uint64_t droppedBefore = client.getStatistics().packetsDropped;
  const std::string console =
      feedCapturing(bundle({alive(kObj, {7, 8}), set(ObjectSet{8, 4, 0.25F, 0.25F}), set(c.set), fseq(kObj, 2)}));
  EXPECT_THAT(console, HasSubstr("argument " + std::to_string(c.argument) + " is not"));
  EXPECT_EQ(client.getStatistics().packetsDropped, droppedBefore + 1);
  EXPECT_THAT(listener.events(), IsEmpty());
  const auto marker = client.getTuioObject(7);
  ASSERT_TRUE(marker.has_value());
  EXPECT_EQ(marker->getX(), 0.5F);
  EXPECT_EQ(marker->getY(), 0.5F);
  EXPECT_EQ(marker->getAngle(), 1.0F);
  EXPECT_EQ(marker->getXSpeed(), 0.0F);
  feed(bundle({fseq(kObj, 3)}));
  EXPECT_THAT(listener.events(), ElementsAre("add obj 8", "refresh"));
  for (const TuioObject& object : client.getTuioObjects()) {
    for (const float value :
         {object.getX(), object.getY(), object.getAngle(), object.getXSpeed(), object.getYSpeed(),
          object.getMotionSpeed(), object.getMotionAccel(), object.getRotationSpeed(), object.getRotationAccel()}) {
      EXPECT_TRUE(std::isfinite(value)) << "session " << object.getSessionID();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TuioBadValue,
    ::testing::Values(
        BadValueCase{"XNotANumber", {7, 3, kNaN, 0.5F}, 3}, BadValueCase{"XInfinite", {7, 3, kInf, 0.5F}, 3},
        BadValueCase{"XFarOffTheSurface", {7, 3, 1e38F, 0.5F}, 3},
        BadValueCase{"XJustBeyondTheOvershoot", {7, 3, TuioClient::kMaxPosition + 0.01F, 0.5F}, 3},
        BadValueCase{"YMinusInfinite", {7, 3, 0.5F, -kInf}, 4},
        BadValueCase{"YJustBeyondTheOvershoot", {7, 3, 0.5F, TuioClient::kMinPosition - 0.01F}, 4},
        BadValueCase{"AngleNotANumber", {7, 3, 0.5F, 0.5F, kNaN}, 5},
        BadValueCase{"AngleInfinite", {7, 3, 0.5F, 0.5F, kInf}, 5},
        BadValueCase{"XSpeedInfinite", {7, 3, 0.6F, 0.5F, 0.0F, kInf}, 6},
        BadValueCase{"RotationSpeedHuge", {7, 3, 0.5F, 0.5F, 0.0F, 0.0F, 0.0F, 1e38F}, 8},
        BadValueCase{"MotionAccelerationNotANumber", {7, 3, 0.6F, 0.5F, 0.0F, 0.1F, 0.0F, 0.0F, kNaN}, 9},
        BadValueCase{"RotationAccelerationMinusInfinite", {7, 3, 0.5F, 0.5F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F, -kInf}, 10}),
    [](const ::testing::TestParamInfo<BadValueCase>& param) { return param.param.name; });

// Unnumbered frames share their time stamp for a while, so a move between two of them
// takes no time at all: the marker moves, and the motion is what was sent, never an
// infinite speed or one that is not a number.
TEST_F(TuioClientTest, AMoveOverNoTimeKeepsAFiniteMotion) {
  feed(objectFrame({{1, 1, 0.2F, 0.2F, 1.0F}}, 0));
  feed(cursorFrame({{2, 0.2F, 0.2F}}, 0));
  feed(objectFrame({{1, 1, 0.6F, 0.2F, 2.0F}}, 0));
  feed(cursorFrame({{2, 0.2F, 0.7F}}, 0));
  ASSERT_EQ(client.getTuioObject(1)->getTuioTime().getTotalMilliseconds(),
            client.getTuioObject(1)->getStartTime().getTotalMilliseconds());
  const TuioObject object = *client.getTuioObject(1);
  EXPECT_EQ(object.getX(), 0.6F);
  EXPECT_EQ(object.getAngle(), 2.0F);
  for (const float value : {object.getXSpeed(), object.getYSpeed(), object.getMotionSpeed(), object.getMotionAccel(),
                            object.getRotationSpeed(), object.getRotationAccel()}) {
    EXPECT_EQ(value, 0.0F);
  }
  const TuioCursor cursor = *client.getTuioCursor(2);
  EXPECT_EQ(cursor.getY(), 0.7F);
  for (const float value : {cursor.getXSpeed(), cursor.getYSpeed(), cursor.getMotionSpeed(), cursor.getMotionAccel()}) {
    EXPECT_EQ(value, 0.0F);
  }
}

// A real tracker overshoots the surface a little: up to the bounds, a position stands.
TEST_F(TuioClientTest, PositionsOverTheEdgeUpToTheBoundsAreKept) {
  feed(objectFrame({{1, 1, TuioClient::kMinPosition, TuioClient::kMaxPosition},
                    {2, 2, -0.05F, 1.05F, 6.2F, 3.0F, -3.0F, 1.0F, 50.0F, -50.0F}},
                   1));
  feed(cursorFrame({{3, TuioClient::kMaxPosition, TuioClient::kMinPosition}}, 2));
  EXPECT_THAT(listener.events(), ElementsAre("add obj 1", "add obj 2", "refresh", "add cur 3", "refresh"));
  EXPECT_EQ(client.getStatistics().packetsDropped, 0U);
  EXPECT_EQ(client.getTuioObject(1)->getX(), TuioClient::kMinPosition);
  EXPECT_EQ(client.getTuioCursor(3)->getX(), TuioClient::kMaxPosition);
}

TEST_F(TuioClientTest, EmptyCommandMatchesNothing) {
  const std::string console =
      feedCapturing(bundle({std::dynamic_pointer_cast<osc::OSCMessage>(withArguments(kObj, {std::monostate{}})),
                            alive(kObj, {}), fseq(kObj, 1)}));
  EXPECT_EQ(console, "");
  EXPECT_THAT(listener.events(), ElementsAre("refresh"));
}

TEST_F(TuioClientTest, NestedBundlesAreReadToABoundedDepth) {
  auto outer = bundle({alive(kObj, {})});
  // The alive sits in the outer bundle and the fseq in the inner one, yet they form a single
  // frame.
  outer->Append(bundle({fseq(kObj, 1)}));
  EXPECT_EQ(feedCapturing(outer), "");
  EXPECT_THAT(listener.events(), ElementsAre("refresh"));

  listener.clear();
  std::shared_ptr<osc::OSCBundle> deep = bundle({fseq(kObj, 2)});
  // The innermost bundle plus kMaxBundleDepth wrappers makes one level more than the limit, so the
  // fseq inside is never reached and no refresh follows.
  for (int depth = 0; depth < TuioClient::kMaxBundleDepth; ++depth) {
    auto wrapper = bundle({});
    wrapper->Append(deep);
    deep = wrapper;
  }
  EXPECT_THAT(feedCapturing(deep), HasSubstr("nested more than"));
  EXPECT_THAT(listener.events(), IsEmpty());
}

TEST_F(TuioClientTest, AliveWithABadIdKeepsTheIdsBeforeIt) {
  feed(objectFrame({{1, 1, 0.1F, 0.1F}, {2, 2, 0.2F, 0.2F}}, 1));
  listener.clear();
  auto badAlive = alive(kObj, {1});
  badAlive->Append(0.5F);
  // Captured just to keep the expected error line out of the test's output; its text is checked
  // elsewhere.
  feedCapturing(bundle({badAlive}));
  // 1 was named before the error: the next frame's alive list knows it as named now.
  feed(bundle({fseq(kObj, 2)}));
  // Object 2 stays as well, although the broken list had not named it: the alive ended at the bad
  // id, before any removal was queued.
  EXPECT_THAT(listener.events(), ElementsAre("refresh"));
  feed(objectFrame({{2, 2, 0.2F, 0.2F}}, 3));
  EXPECT_THAT(listener.events(), ElementsAre("refresh", "remove obj 1", "refresh"));
}

TEST_F(TuioClientTest, SingleMessagePacketsFormAFrameToo) {
  // Nothing is reported until the fseq arrives, so the alive list and the queued set have to
  // survive from one packet to the next.
  feed(alive(kCur, {3}));
  feed(set(CursorSet{3, 0.5F, 0.5F}));
  feed(fseq(kCur, 1));
  EXPECT_THAT(listener.events(), ElementsAre("add cur 3", "refresh"));
}

TEST_F(TuioClientTest, ListenerAddedTwiceHearsTwiceAndRemoveTakesTheFirst) {
  RecordingListener second;
  client.addTuioListener(&second);
  client.addTuioListener(&listener);
  feed(objectFrame({{1, 1, 0.1F, 0.1F}}, 1));
  // The client finishes one event for all its listeners before it starts the next, so the two adds
  // come together, ahead of the two refreshes.
  EXPECT_THAT(listener.events(), ElementsAre("add obj 1", "add obj 1", "refresh", "refresh"));
  EXPECT_THAT(second.events(), ElementsAre("add obj 1", "refresh"));
  client.removeTuioListener(&listener);
  listener.clear();
  feed(objectFrame({{1, 1, 0.1F, 0.1F}}, 2));
  EXPECT_THAT(listener.events(), ElementsAre("refresh"));
  // This also drops the address of the second listener, which ends with this test body while the
  // client lives on in the fixture.
  client.removeAllTuioListeners();
  listener.clear();
  feed(objectFrame({}, 3));
  EXPECT_THAT(listener.events(), IsEmpty());
}

TEST_F(TuioClientTest, StatisticsCountPacketsAndTheLastAcceptedFrame) {
  feed(objectFrame({}, 40));
  // 10 below the current 40, so its content is dropped, but it still counts as a received packet:
  // three packets, two accepted frames.
  feed(objectFrame({}, 30));  // late
  feed(cursorFrame({}, 41));
  const TuioClient::Statistics stats = client.getStatistics();
  EXPECT_EQ(stats.packetsReceived, 3U);
  EXPECT_EQ(stats.lastAcceptedFrame, 41);
  EXPECT_EQ(stats.port, TuioClient::kDefaultPort);
  EXPECT_FALSE(stats.connected);
}

TEST_F(TuioClientTest, ObjectAndCursorFramesShareTheFrameNumber) {
  feed(objectFrame({{1, 1, 0.1F, 0.1F}}, 7));
  const TuioTime stamp = client.getCurrentTime();
  feed(cursorFrame({{2, 0.5F, 0.5F}}, 7));
  EXPECT_THAT(listener.events(), ElementsAre("add obj 1", "refresh", "add cur 2", "refresh"));
  // The cursor frame repeats number 7, so it is accepted without a new stamp, and both refreshes
  // carry the same time.
  EXPECT_EQ(listener.refreshTimes().at(1), stamp);
}

// Cursor ids are small numbers from 0, reused while a lower one is free.
class TuioCursorIDs : public TuioClientTest {
 protected:
  // Plays one frame holding exactly these cursors.
  void frame(const std::vector<CursorSet>& cursors) { feed(cursorFrame(cursors, ++frameNumber_)); }
  // The session must be registered, since the optional is dereferenced unchecked.
  std::int32_t idOf(std::int32_t session) const { return client.getTuioCursor(session)->getCursorID(); }

  // Raised before each use, so frames run from 1 upwards and none is late or taken for an
  // unnumbered one.
  std::int32_t frameNumber_ = 0;
  const CursorSet a{1, 0.1F, 0.1F};
  const CursorSet b{2, 0.5F, 0.5F};
  const CursorSet c{3, 0.9F, 0.9F};
};

TEST_F(TuioCursorIDs, CountFromZeroAndReuseAFreedIdWhereverTheNewCursorIs) {
  frame({a, b, c});
  EXPECT_EQ(idOf(1), 0);
  EXPECT_EQ(idOf(2), 1);
  EXPECT_EQ(idOf(3), 2);
  frame({a, c});
  EXPECT_EQ(client.getMaxCursorID(), 2);
  EXPECT_THAT(client.getFreeCursorIDs(), ElementsAre(1));
  // The new cursor lies next to c, far from where b was, and still gets b's id 1, because a free
  // id goes out before a new highest one is made.
  frame({a, c, {4, 0.95F, 0.95F}});
  EXPECT_EQ(idOf(4), 1);
  EXPECT_THAT(client.getFreeCursorIDs(), IsEmpty());
}

TEST_F(TuioCursorIDs, NewCursorTakesTheIdOfTheNearestFreedOne) {
  // The fourth cursor holds id 3, so that id 2 is not the highest when c leaves. Freeing the
  // highest id would lower the maximum instead of putting 2 among the free ones.
  const CursorSet d{4, 0.5F, 0.9F};
  frame({a, b, c, d});  // ids 0, 1, 2, 3
  frame({b, d});        // 0 (at 0.1, 0.1) and 2 (at 0.9, 0.9) are free; 3 is the highest
  EXPECT_THAT(client.getFreeCursorIDs(), ElementsAre(0, 2));
  // From (0.8, 0.85) the freed cursor at (0.9, 0.9) is about 0.11 away and the one at (0.1, 0.1)
  // about 1.03, so id 2 is taken although 0 is lower.
  frame({b, d, {5, 0.8F, 0.85F}});
  EXPECT_EQ(idOf(5), 2);
}

TEST_F(TuioCursorIDs, TieKeepsTheEarlierFreedCursor) {
  const CursorSet d{4, 0.5F, 0.9F};
  frame({{1, 0.3F, 0.5F}, b, {3, 0.7F, 0.5F}, d});
  frame({b, d});
  // The freed cursors lie at x 0.3 and 0.7 on the same height, 0.2 to either side. Id 0 was freed
  // first and is kept, since an equal distance does not replace it.
  frame({b, d, {5, 0.5F, 0.5F}});  // equally far from both
  EXPECT_EQ(idOf(5), 0);
}

TEST_F(TuioCursorIDs, RemovingTheHighestIdLowersItAndForgetsFreeIdsAboveIt) {
  frame({a, b, c});
  frame({b, c});  // 0 free
  frame({b});     // 2 was the highest: now 1, and free ids below 1 stay
  EXPECT_EQ(client.getMaxCursorID(), 1);
  EXPECT_THAT(client.getFreeCursorIDs(), ElementsAre(0));
  // The last cursor holds id 1, and 0 is already free, so no id is in use: the maximum drops to -1
  // and the free list must empty with it, or 0 could later be given out twice.
  frame({});
  EXPECT_EQ(client.getMaxCursorID(), -1);
  EXPECT_THAT(client.getFreeCursorIDs(), IsEmpty());
  frame({c});
  EXPECT_EQ(idOf(3), 0);
}

TEST_F(TuioCursorIDs, SessionNamedTwiceInAliveLeavesOnceAndItsIdIsGivenOutOnce) {
  feed(bundle({alive(kCur, {1, 1, 2, 3}), set(a), set(b), set(c), fseq(kCur, ++frameNumber_)}));
  listener.clear();
  frame({c});  // 1 is still listed twice as alive: one removal, one freed id
  EXPECT_THAT(listener.events(), ElementsAre("remove cur 1", "remove cur 2", "refresh"));
  EXPECT_THAT(client.getFreeCursorIDs(), ElementsAre(0, 1));
  // The newcomers appear exactly where cursors 1 and 2 were. Had id 0 been freed twice, both could
  // have been given it.
  frame({c, {4, 0.1F, 0.1F}, {5, 0.5F, 0.5F}});
  const std::vector<std::int32_t> ids = cursorIDs();
  EXPECT_EQ(std::set<std::int32_t>(ids.begin(), ids.end()).size(), ids.size()) << "two cursors share an id";
}

TEST_F(TuioCursorIDs, ChangedCursorKeepsItsId) {
  frame({a, b});
  // Session 2 moves from x 0.5 to 0.6 with a speed of 0.1, which changes the registered cursor in
  // place instead of removing it and adding another.
  frame({a, {2, 0.6F, 0.5F, 0.1F, 0.0F, 0.0F}});
  EXPECT_EQ(idOf(2), 1);
  EXPECT_EQ(client.getTuioCursor(2)->getX(), 0.6F);
}

}  // namespace
}  // namespace mesarion::tuio
