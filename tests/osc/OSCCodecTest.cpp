// The OSC byte layouts, the departures from OSC 1.0 that the tracker relies on, and
// datagrams that are short or hostile.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "osc/OSCBundle.h"
#include "osc/OSCMessage.h"
#include "osc/OSCPacket.h"

namespace mesarion::osc {
namespace {

using namespace std::string_view_literals;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Takes a string_view so that literals with the sv suffix keep the zeros inside them. A plain
// literal would end at its first zero, which is why only texts without zeros are passed that way.
Bytes bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// Joins the parts from left to right, so a datagram can be written in the order its fields stand.
// An empty part adds nothing.
template <class... Parts>
Bytes concat(const Parts&... parts) {
  Bytes out;
  (out.insert(out.end(), parts.begin(), parts.end()), ...);
  return out;
}

// Writes the high byte first, so 12 becomes 0, 0, 0, 12. The cast to unsigned keeps the shifts
// well defined for negative sizes: -8 becomes FF FF FF F8. It also serves for int32 arguments,
// which have the same layout.
Bytes sizeField(std::int32_t size) {
  const auto u = static_cast<std::uint32_t>(size);
  return {static_cast<std::uint8_t>(u >> 24U), static_cast<std::uint8_t>(u >> 16U), static_cast<std::uint8_t>(u >> 8U),
          static_cast<std::uint8_t>(u)};
}

// Throws rather than hand back null, so that a test stops at the wrong kind of
// packet instead of going on to read through it.
std::shared_ptr<OSCMessage> asMessage(const PacketPtr& packet) {
  auto message = std::dynamic_pointer_cast<OSCMessage>(packet);
  if (message == nullptr) throw std::runtime_error("the decoded packet is not a message");
  return message;
}

// A null packet throws here too, since casting a null pointer gives null.
std::shared_ptr<OSCBundle> asBundle(const PacketPtr& packet) {
  auto bundle = std::dynamic_pointer_cast<OSCBundle>(packet);
  if (bundle == nullptr) throw std::runtime_error("the decoded packet is not a bundle");
  return bundle;
}

// An empty address is one zero padded to four bytes, and the tags are a comma padded to four,
// which makes eight.
TEST(OSCMessageLayout, EmptyMessageIsEightBytesAndDecodesBack) {
  OSCMessage message("");
  EXPECT_THAT(message.BinaryData(), ElementsAre(0, 0, 0, 0, ',', 0, 0, 0));

  const auto decoded = asMessage(OSCPacket::Unpack(message.BinaryData()));
  EXPECT_EQ(decoded->Address(), "");
  EXPECT_TRUE(decoded->Values().empty());
  EXPECT_EQ(decoded->TypeTag(), ",");
  // Decoding does not fill the encoding.
  EXPECT_FALSE(decoded->lastBinaryData().has_value());
}

struct TextCase {
  std::string text;
  // Counts the text, its zero and the padding: "abc" needs 3 + 1 = 4, while "abcd" needs 5 and so
  // takes 8.
  std::size_t fieldSize;
};

class OSCStringPadding : public ::testing::TestWithParam<TextCase> {};

// The text argument starts on a multiple of four (after "/a" and ",s"), so its field
// is the text and one to four zero bytes.
TEST_P(OSCStringPadding, TextFieldEndsOnTheNextMultipleOfFourPastItsZero) {
  OSCMessage message("/a", GetParam().text);
  const Bytes& data = message.BinaryData();
  // The 8 is the four bytes of "/a" and the four of ",s", with their zeros. This has to be an
  // ASSERT, because the next statement steps eight bytes into the data.
  ASSERT_EQ(data.size(), 8 + GetParam().fieldSize);
  const Bytes field(data.begin() + 8, data.end());
  Bytes expected = bytesOf(GetParam().text);
  expected.resize(GetParam().fieldSize, 0);
  EXPECT_EQ(field, expected);

  const auto decoded = asMessage(OSCPacket::Unpack(data));
  EXPECT_THAT(decoded->Values(), ElementsAre(Value(GetParam().text)));
}

// The lengths lie on both sides of a multiple of four, where a mistake in the padding would show:
// 3 characters still fit in one word with their zero, and 4 do not.
INSTANTIATE_TEST_SUITE_P(Lengths, OSCStringPadding,
                         ::testing::Values(TextCase{"", 4}, TextCase{"a", 4}, TextCase{"abc", 4}, TextCase{"abcd", 8},
                                           TextCase{"abcde", 8}, TextCase{"abcdefgh", 12}));

TEST(OSCMessageLayout, NumbersAreBigEndianTwosComplementAndIEEE) {
  OSCMessage message("/n");
  message.Append(std::int32_t{-2});
  message.Append(std::int64_t{1});
  message.Append(1.0F);
  message.Append(-2.0);
  EXPECT_EQ(message.TypeTag(), ",ihfd");
  const Bytes& data = message.BinaryData();
  const Bytes expected =
      concat(bytesOf("/n\0\0,ihfd\0\0\0"sv), Bytes{255, 255, 255, 254}, Bytes{0, 0, 0, 0, 0, 0, 0, 1},
             Bytes{0x3F, 0x80, 0, 0}, Bytes{0xC0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(data, expected);

  const auto decoded = asMessage(OSCPacket::Unpack(data));
  // The kinds stay as they were: no widening of the int32 or of the float.
  EXPECT_THAT(decoded->Values(),
              ElementsAre(Value(std::int32_t{-2}), Value(std::int64_t{1}), Value(1.0F), Value(-2.0)));
}

// Four characters leave no room for the closing zero, so the address grows to 8 bytes and the
// message to 8 + 4 = 12. With three characters it is 4 + 4 = 8.
TEST(OSCMessageLayout, AddressFieldOfFourCharactersTakesEightBytes) {
  EXPECT_EQ(OSCMessage("/abc").BinaryData().size(), 12U);
  EXPECT_EQ(OSCMessage("abc").BinaryData().size(), 8U);
}

TEST(OSCMessageLayout, CommasInTypeTagsAreIgnoredWhereverTheyStand) {
  // Were the second comma taken for an argument that uses bytes, the 7 would be lost, as the
  // datagram holds just one int.
  const Bytes data = concat(bytesOf("/c\0\0,,i\0"sv), sizeField(7));
  const auto decoded = asMessage(OSCPacket::Unpack(data));
  EXPECT_THAT(decoded->Values(), ElementsAre(Value(std::int32_t{7})));
  EXPECT_EQ(decoded->TypeTag(), ",i");
}

// The tag is made from the kind of the value held, and a symbol is held as ordinary text. The
// difference between S and s is therefore lost when the message is encoded again.
TEST(OSCMessageLayout, SymbolDecodesAsTextAndIsEncodedAgainAsS) {
  const Bytes data = bytesOf("/s\0\0,S\0\0sym\0"sv);
  const auto decoded = asMessage(OSCPacket::Unpack(data));
  EXPECT_THAT(decoded->Values(), ElementsAre(Value(std::string("sym"))));
  EXPECT_EQ(decoded->TypeTag(), ",s");
  EXPECT_EQ(decoded->BinaryData(), bytesOf("/s\0\0,s\0\0sym\0"sv));
}

TEST(OSCMessageLayout, TextOutsideAsciiIsWrittenAndReadAsQuestionMarks) {
  // Encoding replaces by character: ñ is two bytes in UTF-8 but gives a single question mark, so
  // the address still fits in four bytes.
  OSCMessage message("/ñ", std::string("año"));
  EXPECT_EQ(message.BinaryData(), bytesOf("/?\0\0,s\0\0a?o\0"sv));

  // Decoding replaces by byte: the single bytes F1 and FF each become one question mark.
  const auto decoded = asMessage(OSCPacket::Unpack(bytesOf("/\xF1\0\0,s\0\0a\xFFo\0"sv)));
  EXPECT_EQ(decoded->Address(), "/?");
  EXPECT_THAT(decoded->Values(), ElementsAre(Value(std::string("a?o"))));
}

// The message keeps all three values, but its tags and bytes show just the int. The number of
// values can therefore be greater than the number of tags, and code must not pair them by index.
TEST(OSCMessageLayout, EmptyValuesAndPacketsAreKeptWithNoTagAndNeverEncoded) {
  OSCMessage message("/m");
  message.Append(std::monostate{});
  message.Append(std::make_shared<OSCMessage>("/inner"));
  message.Append(std::int32_t{3});
  EXPECT_EQ(message.TypeTag(), ",i");
  EXPECT_EQ(message.Values().size(), 3U);
  EXPECT_EQ(message.BinaryData(), concat(bytesOf("/m\0\0,i\0\0"sv), sizeField(3)));
}

struct SkippedKindCase {
  std::string name;
  std::string tags;                // between the first and the last int
  Bytes data;                      // the bytes those tags name
  std::vector<Value> inside = {};  // the values they hold, in an array

  // GoogleTest finds this function by its argument type and prints the case's name in place of a
  // dump of its members.
  friend void PrintTo(const SkippedKindCase& kind, std::ostream* out) { *out << kind.name; }
};

class OSCSkippedKind : public ::testing::TestWithParam<SkippedKindCase> {};

// Between two ints, as a tracker's values would stand: the kind takes its bytes, gives
// no value and writes nothing, and the int after it still decodes right.
TEST_P(OSCSkippedKind, TakesItsBytesAndTheArgumentsAfterItDecodeRight) {
  // The ints -7 and 42 stand guard on either side. If the kind took too few or too many bytes, 42
  // would be read from the wrong place.
  const SkippedKindCase& kind = GetParam();
  Bytes tags = bytesOf(",i" + kind.tags + "i");
  // Pads to the next multiple of four and leaves room for at least one zero: the four characters
  // of ",ibi" become 8 bytes, because 4 * (4 / 4 + 1) is 8.
  tags.resize(4 * (tags.size() / 4 + 1), 0);
  const Bytes data = concat(bytesOf("/k\0\0"sv), tags, sizeField(-7), kind.data, sizeField(42));
  ::testing::internal::CaptureStdout();
  const auto decoded = asMessage(OSCPacket::Unpack(data));
  // Silence is what separates a known kind that is skipped from an unknown tag, which is reported
  // on the console.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

  OSCMessage expected("/k", std::int32_t{-7});
  for (const Value& value : kind.inside) {
    expected.Append(value);
  }
  expected.Append(std::int32_t{42});
  EXPECT_THAT(decoded->Values(), ElementsAreArray(expected.Values()));
  // Only the kinds that became values show, in the tags and in the bytes again.
  EXPECT_EQ(decoded->TypeTag(), expected.TypeTag());
  EXPECT_EQ(decoded->BinaryData(), expected.BinaryData());
}

INSTANTIATE_TEST_SUITE_P(
    KindsWithoutAValue, OSCSkippedKind,
    ::testing::Values(SkippedKindCase{"EmptyBlob", "b", sizeField(0)},
                      SkippedKindCase{"BlobOfOneBytePaddedToFour", "b", concat(sizeField(1), Bytes{0xAA, 0, 0, 0})},
                      SkippedKindCase{"BlobOfFourBytes", "b", concat(sizeField(4), Bytes{1, 2, 3, 4})},
                      SkippedKindCase{"BlobOfFiveBytesPaddedToEight", "b",
                                      concat(sizeField(5), Bytes{1, 2, 3, 4, 5, 0, 0, 0})},
                      SkippedKindCase{"TimeTag", "t", Bytes{0x83, 0xAA, 0x7E, 0x80, 0, 0, 0, 1}},
                      SkippedKindCase{"Character", "c", sizeField('x')},
                      SkippedKindCase{"Colour", "r", Bytes{0xFF, 0x80, 0x00, 0xFF}},
                      SkippedKindCase{"Midi", "m", Bytes{0, 0x90, 60, 100}}, SkippedKindCase{"True", "T", {}},
                      SkippedKindCase{"False", "F", {}}, SkippedKindCase{"Nil", "N", {}},
                      SkippedKindCase{"Infinitum", "I", {}},
                      SkippedKindCase{"EveryKindInARow", "btcrmTFNI",
                                      concat(sizeField(2), Bytes{9, 9, 0, 0}, Bytes(8, 7), Bytes(12, 1))},
                      SkippedKindCase{"ArrayBracketsAroundValues",
                                      "[fi]",
                                      concat(Bytes{0x3F, 0x80, 0, 0}, sizeField(5)),
                                      {Value(1.0F), Value(std::int32_t{5})}}),
    [](const ::testing::TestParamInfo<SkippedKindCase>& param) { return param.param.name; });

TEST(OSCMessageLayout, BlobEndingTheDatagramNeedNotBePadded) {
  // As a text ending the datagram: its bytes must be there, its padding need not.
  const Bytes data = concat(bytesOf("/b\0\0,ib\0"sv), sizeField(3), sizeField(1), Bytes{0xAA});
  EXPECT_THAT(asMessage(OSCPacket::Unpack(data))->Values(), ElementsAre(Value(std::int32_t{3})));
}

TEST(OSCMessageLayout, UnknownTagsAreReportedAndConsumeNoBytes) {
  // Q and E9 stand between two ints, and both ints must still be read right, which shows that an
  // unknown tag moves the position by nothing. A tag byte above 127 is printed as a question mark,
  // as in texts.
  const Bytes data = concat(bytesOf("/u\0\0,iQ\xE9i\0\0\0"sv), sizeField(1), sizeField(2));
  ::testing::internal::CaptureStdout();
  const auto decoded = asMessage(OSCPacket::Unpack(data));
  const std::string console = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(console, "unknown tag: Q\nunknown tag: ?\n");
  EXPECT_THAT(decoded->Values(), ElementsAre(Value(std::int32_t{1}), Value(std::int32_t{2})));
  EXPECT_EQ(decoded->TypeTag(), ",ii");
}

TEST(OSCMessageLayout, LastTextWithItsZeroButWithoutPaddingStillDecodes) {
  // The text and its zero are three bytes, one short of a full word. The decoder must accept this
  // at the end of a datagram, though it pads when it writes.
  const auto decoded = asMessage(OSCPacket::Unpack(bytesOf("/a\0\0,s\0\0ab\0"sv)));
  EXPECT_THAT(decoded->Values(), ElementsAre(Value(std::string("ab"))));
}

TEST(OSCMessageLayout, AddressNeedNotStartWithASlash) {
  // Four characters without a slash, so this also goes through an address field of eight bytes.
  const auto decoded = asMessage(OSCPacket::Unpack(OSCMessage("tuio", std::int32_t{1}).BinaryData()));
  EXPECT_EQ(decoded->Address(), "tuio");
}

// Changing the returned list does not change the message, so arguments have to be added through
// Append. A caller that loops by index should call this once and keep the result.
TEST(OSCPacketValues, ValuesIsACopyEveryTime) {
  OSCMessage message("/v", std::int32_t{1});
  auto first = message.Values();
  first.emplace_back(std::int32_t{2});
  const auto second = message.Values();
  EXPECT_EQ(second.size(), 1U);
  EXPECT_NE(first.data(), second.data());
  EXPECT_EQ(message.TypeTag(), ",i");
}

TEST(OSCBundleLayout, EmptyBundleIsSixteenBytesWithAnyTimeTag) {
  // The marker with its zero takes eight bytes and the time tag eight more. The tag is read as a
  // signed 64-bit number, so FF through FE at the end is -2.
  const Bytes data = concat(bytesOf("#bundle\0"sv), Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE});
  const auto bundle = asBundle(OSCPacket::Unpack(data));
  EXPECT_TRUE(bundle->IsBundle());
  EXPECT_EQ(bundle->getTimeStamp(), -2);
  EXPECT_EQ(bundle->Address(), "#bundle");
  EXPECT_TRUE(bundle->Values().empty());
  EXPECT_EQ(OSCBundle(-2).BinaryData().size(), 16U);
}

TEST(OSCBundleLayout, TimeTagIsWrittenAsImmediatelyWhateverTheTimestamp) {
  OSCBundle bundle(12345);
  auto message = std::make_shared<OSCMessage>("/m", std::int32_t{9});
  bundle.Append(message);
  const Bytes& data = bundle.BinaryData();
  const Bytes messageBytes = concat(bytesOf("/m\0\0,i\0\0"sv), sizeField(9));
  EXPECT_EQ(data, concat(bytesOf("#bundle\0"sv), Bytes{0, 0, 0, 0, 0, 0, 0, 1}, sizeField(12), messageBytes));
  EXPECT_EQ(bundle.getTimeStamp(), 12345);
  // The element was encoded afresh on the way.
  ASSERT_TRUE(message->lastBinaryData().has_value());
  EXPECT_EQ(*message->lastBinaryData(), messageBytes);
}

// A bundle drops plain values, empty values and null packets without an error, unlike a message,
// which keeps what it cannot encode. Of the five appended here, just the empty bundle stays.
TEST(OSCBundleLayout, AppendKeepsPacketsOnly) {
  OSCBundle bundle;
  bundle.Append(std::int32_t{1});
  bundle.Append(std::string("text"));
  bundle.Append(std::monostate{});
  bundle.Append(PacketPtr{});
  bundle.Append(std::make_shared<OSCBundle>());
  EXPECT_EQ(bundle.Values().size(), 1U);
}

TEST(OSCBundleLayout, NestedBundleDecodesUpToItsDeclaredEnd) {
  // The inner bundle has to stop at the size given for it. If it read on to the end of the
  // datagram, it would take "/after" as its own element and the outer bundle would hold one packet
  // and not two.
  auto inner = std::make_shared<OSCBundle>();
  inner->Append(std::make_shared<OSCMessage>("/inner", std::int32_t{1}));
  OSCBundle outer;
  outer.Append(inner);
  outer.Append(std::make_shared<OSCMessage>("/after", 2.5F));

  const auto decoded = asBundle(OSCPacket::Unpack(outer.BinaryData()));
  ASSERT_EQ(decoded->Values().size(), 2U);
  const auto decodedInner = asBundle(std::get<PacketPtr>(decoded->Values()[0]));
  ASSERT_EQ(decodedInner->Values().size(), 1U);
  EXPECT_EQ(std::get<PacketPtr>(decodedInner->Values()[0])->Address(), "/inner");
  const auto after = asMessage(std::get<PacketPtr>(decoded->Values()[1]));
  EXPECT_EQ(after->Address(), "/after");
  EXPECT_THAT(after->Values(), ElementsAre(Value(2.5F)));
  EXPECT_EQ(decoded->BinaryData(), outer.BinaryData());
}

TEST(OSCBundleLayout, ElementThatIsNotABundleIsDroppedAndTheNextStartsPastItsSize) {
  const Bytes message = OSCMessage("/ok", std::int32_t{5}).BinaryData();
  // Four bytes after its first string, which a read from there would take for a size.
  const Bytes data = concat(bytesOf("#bundle\0"sv), Bytes(8, 0), sizeField(12), bytesOf("#xyz\0\0\0\0"sv),
                            Bytes{0x7F, 0, 0, 0}, sizeField(static_cast<std::int32_t>(message.size())), message);
  const auto bundle = asBundle(OSCPacket::Unpack(data));
  ASSERT_EQ(bundle->Values().size(), 1U);
  EXPECT_EQ(std::get<PacketPtr>(bundle->Values()[0])->Address(), "/ok");
}

// A wrong marker gives null, not an exception, so callers have to handle both. The second datagram
// is just four bytes long and still gives null, which shows that the marker is judged before a
// time tag is needed.
TEST(OSCBundleLayout, FirstStringOtherThanBundleMarkerGivesNoPacket) {
  EXPECT_EQ(OSCPacket::Unpack(bytesOf("#bundlX\0\0\0\0\0\0\0\0\0"sv)), nullptr);
  EXPECT_EQ(OSCPacket::Unpack(bytesOf("#\0\0\0"sv)), nullptr);
}

// A bundle's header, then each element with its size.
Bytes bundleOf(const std::vector<Bytes>& elements) {
  Bytes out = concat(bytesOf("#bundle\0"sv), Bytes(8, 0));
  for (const Bytes& element : elements) {
    const Bytes sized = concat(sizeField(static_cast<std::int32_t>(element.size())), element);
    out.insert(out.end(), sized.begin(), sized.end());
  }
  return out;
}

TEST(OSCBundleLayout, EachElementIsReadWithinItsSizeAndTheNextStartsWhereItEnds) {
  const Bytes first = OSCMessage("/first", std::int32_t{1}).BinaryData();
  const Bytes second = OSCMessage("/second", 2.0F).BinaryData();
  // Collects the elements' addresses in order. std::get throws if an element is not a packet,
  // which would fail the test.
  const auto addresses = [](const PacketPtr& packet) {
    std::vector<std::string> out;
    for (const Value& element : packet->Values()) {
      out.push_back(std::get<PacketPtr>(element)->Address());
    }
    return out;
  };
  EXPECT_THAT(addresses(OSCPacket::Unpack(bundleOf({first, second}))), ElementsAre("/first", "/second"));
  // Bytes after a whole message but within its element's size are passed over.
  EXPECT_THAT(addresses(OSCPacket::Unpack(bundleOf({concat(first, Bytes{0xFF, 0xFF, 0xFF, 0xFF}), second}))),
              ElementsAre("/first", "/second"));
}

struct ElementSizeCase {
  std::string name;
  std::int32_t size;  // the first element's, which really holds 12 bytes
  // What the error says: each wrong size is refused for its own reason.
  std::string reason;

  friend void PrintTo(const ElementSizeCase& wrong, std::ostream* out) { *out << wrong.name; }
};

class OSCWrongElementSize : public ::testing::TestWithParam<ElementSizeCase> {};

// The first of two messages with a size other than its own: the out-of-range error,
// never a decoding that goes on from the wrong place. The size stands at position
// 16; 28 bytes follow it.
TEST_P(OSCWrongElementSize, IsTheOutOfRangeError) {
  const Bytes first = OSCMessage("/m", std::int32_t{1}).BinaryData();
  ASSERT_EQ(first.size(), 12U);
  Bytes data = bundleOf({first, OSCMessage("/n", std::int32_t{2}).BinaryData()});
  const Bytes size = sizeField(GetParam().size);
  std::copy(size.begin(), size.end(), data.begin() + 16);
  try {
    OSCPacket::Unpack(data);
    FAIL() << "no error";
  } catch (const std::out_of_range& error) {
    EXPECT_THAT(error.what(), HasSubstr(GetParam().reason));
  }
}

INSTANTIATE_TEST_SUITE_P(
    FirstOfTwo, OSCWrongElementSize,
    ::testing::Values(
        ElementSizeCase{"Zero", 0, "size 0 at position 16 is zero"},
        // Within the datagram and a multiple of four: the message's own read runs past the element.
        ElementSizeCase{"TooSmall", 8,
                        "read of 4 bytes at position 28 runs past the end of its packet or bundle element"},
        ElementSizeCase{"TooBig", 12 + 4 + 12 + 4, "size 32 at position 16 is more than the bytes left (28 left)"},
        ElementSizeCase{"Negative", -12, "size -12 at position 16 is negative"},
        ElementSizeCase{"NotAMultipleOfFour", 13, "size 13 at position 16 is not a multiple of four"},
        ElementSizeCase{"Largest", std::numeric_limits<std::int32_t>::max(),
                        "size 2147483647 at position 16 is not a multiple of four"},
        ElementSizeCase{"LargestMultipleOfFour", std::numeric_limits<std::int32_t>::max() - 3,
                        "size 2147483644 at position 16 is more than the bytes left"},
        ElementSizeCase{"Smallest", std::numeric_limits<std::int32_t>::min(),
                        "size -2147483648 at position 16 is negative"}),
    [](const ::testing::TestParamInfo<ElementSizeCase>& param) { return param.param.name; });

TEST(OSCWrongElementSize, InnerElementPastItsOwnBundleIsRefusedEvenWithinTheDatagram) {
  const Bytes message = OSCMessage("/m", std::int32_t{1}).BinaryData();
  Bytes inner = bundleOf({message});
  // Twelve bytes more than the inner bundle holds: the outer bundle's next element.
  const Bytes size = sizeField(24);
  std::copy(size.begin(), size.end(), inner.begin() + 16);
  // In the outer datagram the inner bundle runs from 20 to 52 and its element starts at 40. A size
  // of 24 ends at 64, which is inside the 68 bytes of the datagram but past the inner bundle's
  // end.
  EXPECT_THROW(OSCPacket::Unpack(bundleOf({inner, message})), std::out_of_range);
}

TEST(OSCWrongElementSize, ErrorNamesTheSizeAndWhereItStands) {
  try {
    // A bundle without elements is 16 bytes, so the bad size stands at position 16, the place the
    // message has to name.
    OSCPacket::Unpack(concat(bundleOf({}), sizeField(-8), bytesOf("/a\0\0,\0\0\0"sv)));
    FAIL() << "no error";
  } catch (const std::out_of_range& error) {
    EXPECT_THAT(error.what(), HasSubstr("size -8 at position 16 is negative"));
  }
}

// `depth` bundles, each the only element of the one around it; the innermost holds
// a message.
Bytes nestedBundles(int depth) {
  Bytes packet = OSCMessage("/deepest", std::int32_t{1}).BinaryData();
  // Each turn wraps the packet in 16 bytes of header and 4 of size. The message alone is 20 bytes,
  // so a depth of 1 gives 40.
  for (int level = 0; level < depth; ++level) {
    packet = bundleOf({packet});
  }
  return packet;
}

TEST(OSCBundleNesting, BundlesDecodeDownToTheDeepestAllowed) {
  for (int depth = 1; depth <= OSCBundle::kMaxNesting; ++depth) {
    PacketPtr packet = OSCPacket::Unpack(nestedBundles(depth));
    // Goes down one bundle for each level, so that after `depth` steps the packet is the message.
    // The ASSERTs stop the test before it reads an element that is not there.
    for (int level = 0; level < depth; ++level) {
      ASSERT_TRUE(packet->IsBundle()) << "depth " << depth << ", level " << level;
      ASSERT_EQ(packet->Values().size(), 1U);
      packet = std::get<PacketPtr>(packet->Values()[0]);
    }
    EXPECT_EQ(packet->Address(), "/deepest") << "depth " << depth;
  }
}

TEST(OSCBundleNesting, DeeperIsTheOutOfRangeErrorWithoutRecursingFurther) {
  // One level more than the limit is enough for the error, so the limit itself is still allowed,
  // as the test above shows.
  EXPECT_THROW(OSCPacket::Unpack(nestedBundles(OSCBundle::kMaxNesting + 1)), std::out_of_range);
  // The most a 65,535-byte datagram can nest: empty bundles, each in the one before.
  constexpr int kDepth = 3000;
  Bytes data;
  for (int level = 0; level < kDepth; ++level) {
    const Bytes header = concat(bytesOf("#bundle\0"sv), Bytes(8, 0));
    data.insert(data.end(), header.begin(), header.end());
    // The innermost bundle is empty, so no size field follows its header.
    if (level + 1 < kDepth) {
      // Each bundle further in takes 20 bytes, 16 of header and 4 of size, except the innermost,
      // which has no size field; hence the 4 taken off. With one bundle left the size is 1 * 20 -
      // 4 = 16, a bare header, and with two it is 36.
      const Bytes size = sizeField((kDepth - level - 1) * 20 - 4);
      data.insert(data.end(), size.begin(), size.end());
    }
  }
  try {
    OSCPacket::Unpack(data);
    FAIL() << "no error";
  } catch (const std::out_of_range& error) {
    // The text of the error shows that the nesting limit stopped the decoding and not some other
    // read past the end, which would throw the same type.
    EXPECT_THAT(error.what(), HasSubstr("nests deeper than 8 bundles"));
  }
}

// A datagram that promises more bytes than it has, with a name for the test report.
struct HostileCase {
  std::string name;
  Bytes data;
};

class OSCHostileDatagram : public ::testing::TestWithParam<HostileCase> {};

// Every one is a read past the end: an out-of-range error and no partial packet.
TEST_P(OSCHostileDatagram, FailsWithOutOfRangeAndReadsNothingBeyond) {
  // A copy of exactly the datagram's size, so that the sanitizers see any read past it.
  const Bytes exact = GetParam().data;
  EXPECT_THROW(OSCPacket::Unpack(exact), std::out_of_range);
}

// Most cases cut a field short, but some are less plain. In SecondTextPastPadding the text "ab"
// ends at its zero, so the second text would start one byte past the end.
// BlobPaddingTakenByTheNextArgument holds one byte and its padding, which leaves nothing for the
// int. BlobSizeNegative has bytes enough after it, so the size itself has to be refused and must
// not move the position back. In NestedBundleDeclaredPastTheEnd, the inner size of 64 is greater
// than all that follows it.
INSTANTIATE_TEST_SUITE_P(
    Truncated, OSCHostileDatagram,
    ::testing::Values(
        HostileCase{"Empty", {}}, HostileCase{"AddressWithoutZero", bytesOf("/abc")},
        HostileCase{"EndsAfterAddress", bytesOf("/a\0\0"sv)},
        HostileCase{"TypeTagsWithoutZero", bytesOf("/a\0\0,iii"sv)},
        HostileCase{"IntCutShort", concat(bytesOf("/a\0\0,i\0\0"sv), Bytes{0, 1})},
        HostileCase{"LongCutShort", concat(bytesOf("/a\0\0,h\0\0"sv), Bytes(7, 1))},
        HostileCase{"FloatMissing", bytesOf("/a\0\0,f\0\0"sv)},
        HostileCase{"DoubleCutShort", concat(bytesOf("/a\0\0,d\0\0"sv), Bytes(4, 1))},
        HostileCase{"TextWithoutZero", bytesOf("/a\0\0,s\0\0abcd"sv)},
        HostileCase{"SecondTextPastPadding", bytesOf("/a\0\0,ss\0ab\0"sv)},
        HostileCase{"BlobSizeCutShort", concat(bytesOf("/a\0\0,b\0\0"sv), Bytes{0, 0})},
        HostileCase{"BlobSizeNegative", concat(bytesOf("/a\0\0,bi\0"sv), sizeField(-4), Bytes(8, 0))},
        HostileCase{"BlobSizeOnePastTheEnd", concat(bytesOf("/a\0\0,b\0\0"sv), sizeField(5), Bytes(4, 1))},
        HostileCase{"BlobSizeLargest", concat(bytesOf("/a\0\0,b\0\0"sv),
                                              sizeField(std::numeric_limits<std::int32_t>::max()), Bytes(8, 1))},
        HostileCase{"BlobPaddingTakenByTheNextArgument",
                    concat(bytesOf("/a\0\0,bi\0"sv), sizeField(1), Bytes{1, 0, 0, 0})},
        HostileCase{"TimeTagCutShort", concat(bytesOf("/a\0\0,t\0\0"sv), Bytes(7, 1))},
        HostileCase{"MidiMissingBeforeInt", concat(bytesOf("/a\0\0,mi\0"sv), sizeField(1))},
        HostileCase{"BundleMarkerWithoutZero", bytesOf("#bundle")},
        HostileCase{"BundleTimeTagCutShort", concat(bytesOf("#bundle\0"sv), Bytes(4, 0))},
        HostileCase{"BundleTrailingBytesTooFewForSize", concat(bytesOf("#bundle\0"sv), Bytes(8, 0), Bytes{0, 0})},
        HostileCase{"BundleElementCutShort",
                    concat(bytesOf("#bundle\0"sv), Bytes(8, 0), sizeField(12), bytesOf("/m\0\0,i\0\0"sv))},
        HostileCase{"BundleElementSizeHuge",
                    concat(bytesOf("#bundle\0"sv), Bytes(8, 0), sizeField(std::numeric_limits<std::int32_t>::max()),
                           bytesOf("#bundle\0"sv), Bytes(8, 0))},
        HostileCase{"NestedBundleDeclaredPastTheEnd",
                    concat(bytesOf("#bundle\0"sv), Bytes(8, 0), sizeField(64), bytesOf("#bundle\0"sv), Bytes(8, 0),
                           sizeField(8), bytesOf("/m\0\0,\0\0\0"sv))}),
    [](const ::testing::TestParamInfo<HostileCase>& param) { return param.param.name; });

TEST(OSCHostileDatagram, ErrorNamesWhereTheReadFailed) {
  try {
    OSCPacket::Unpack(concat(bytesOf("/a\0\0,i\0\0"sv), Bytes{0, 1}));
    FAIL() << "no error";
  } catch (const std::out_of_range& error) {
    // The address and the tags take four bytes each, so the int begins at 8. The error names where
    // the read began, though two of the int's four bytes are there.
    EXPECT_THAT(error.what(), HasSubstr("position 8"));
  }
}

TEST(OSCRoundTrip, EveryArgumentKindSurvivesEncodingAndDecoding) {
  OSCMessage message("/tuio/2Dobj");
  // The values sit at the edges of their kinds: the least int32, the greatest int64, infinity, an
  // empty text and the smallest float. They are compared with ==, so a NaN could not be checked
  // this way, because it does not equal itself.
  const std::vector<Value> arguments = {Value(std::string("set")),
                                        Value(std::int32_t{std::numeric_limits<std::int32_t>::min()}),
                                        Value(std::int64_t{std::numeric_limits<std::int64_t>::max()}),
                                        Value(-0.0F),
                                        Value(std::numeric_limits<double>::infinity()),
                                        Value(std::string("")),
                                        Value(std::numeric_limits<float>::denorm_min())};
  for (const Value& argument : arguments) {
    message.Append(argument);
  }
  const auto decoded = asMessage(OSCPacket::Unpack(message.BinaryData()));
  EXPECT_THAT(decoded->Values(), ElementsAreArray(arguments));
  EXPECT_EQ(decoded->TypeTag(), ",sihfdsf");
  // The comparison above cannot tell -0.0 from 0.0, as the two are equal, so the sign is checked
  // by itself.
  EXPECT_TRUE(std::signbit(std::get<float>(decoded->Values()[3])));
}

TEST(OSCRoundTrip, ListsLongerThanADozenAndLongTextsSurvive) {
  // Past the room kept inside a packet: values, elements and type tags all spill.
  OSCMessage message("/an/address/longer/than/fifteen/characters");
  std::vector<Value> arguments;
  for (std::int32_t i = 0; i < 40; ++i) {
    arguments.emplace_back(i * 1000);
  }
  for (const std::size_t length : {std::size_t{14}, std::size_t{15}, std::size_t{16}, std::size_t{300}}) {
    arguments.emplace_back(std::string(length, 'x'));
  }
  arguments.emplace_back(
      std::string("\xC3\xB1"
                  "and"
                  "\xC3\xBA"));  // "ñandú" reads back as "?and?"
  for (const Value& argument : arguments) {
    message.Append(argument);
  }
  auto bundle = std::make_shared<OSCBundle>();
  for (int i = 0; i < 30; ++i) {
    bundle->Append(std::make_shared<OSCMessage>("/e", std::int32_t{i}));
  }
  bundle->Append(std::make_shared<OSCMessage>(message.Address(), std::string("inner")));

  const auto decoded = asMessage(OSCPacket::Unpack(message.BinaryData()));
  EXPECT_EQ(decoded->Address(), message.Address());
  arguments.back() = Value(std::string("?and?"));
  EXPECT_THAT(decoded->Values(), ElementsAreArray(arguments));
  EXPECT_EQ(decoded->TypeTag(), message.TypeTag());
  EXPECT_EQ(decoded->TypeTag().size(), 46U);

  const auto decodedBundle = asBundle(OSCPacket::Unpack(bundle->BinaryData()));
  ASSERT_EQ(decodedBundle->Values().size(), 31U);
  EXPECT_THAT(std::get<PacketPtr>(decodedBundle->Values()[29])->Values(), ElementsAre(Value(std::int32_t{29})));
  EXPECT_EQ(decodedBundle->BinaryData(), bundle->BinaryData());
}

TEST(OSCRoundTrip, ShortTextEndingTheDatagramIsReadWithoutReadingPastIt) {
  // Fewer than fifteen bytes from the text to the end, in an exact-size buffer.
  for (const std::string text : {"", "a", "abcdefghijk", "abcdefghijklmn"}) {
    Bytes data = OSCMessage("/t", text).BinaryData();
    // For "a" this leaves 10 bytes where the encoder wrote 12. The zero has to stay, since a text
    // without one is an error.
    data.resize(8 + text.size() + 1);  // "/t", ",s", the text and its own zero only
    const auto decoded = asMessage(OSCPacket::Unpack(data));
    EXPECT_THAT(decoded->Values(), ElementsAre(Value(text))) << "text of " << text.size();
  }
}

TEST(OSCRoundTrip, TextOfEveryShortLengthWithAndWithoutHighBytes) {
  // The string reader goes sixteen bytes at a time when that many remain and four at
  // a time near the end: every length and every place of the zero byte within a
  // word, with a byte above 127 anywhere or nowhere, at the end of the datagram or
  // with bytes after it.
  enum class Room { Padded, Unpadded, Followed };
  // There are length + 1 places for the high byte, counting none, which makes 325 pairs for
  // lengths 0 to 24, each tried with three endings.
  for (std::size_t length = 0; length <= 24; ++length) {
    for (std::size_t high = 0; high <= length; ++high) {  // `length` means none
      Bytes text(length, 'k');
      std::string expected(length, 'k');
      if (high < length) {
        // The byte is changed in the input and the question mark in the expected text, at the same
        // place, because decoding swaps one byte for one character and keeps the length.
        text[high] = 0xE9;
        expected[high] = '?';
      }
      for (const Room room : {Room::Padded, Room::Unpadded, Room::Followed}) {
        Bytes data = concat(bytesOf("/s\0\0,s\0\0"sv), text, Bytes{0});
        if (room != Room::Unpadded) {
          // The 8 is the address and the tags, and the rest is the padded text: 3 characters end
          // the message at 12 bytes and 4 at 16.
          data.resize(8 + 4 * (length / 4 + 1), 0);
        }
        if (room == Room::Followed) {
          // If the reader ran past the text's zero into these bytes, they would show as extra
          // question marks. Sixteen of them leave room for a long read even at the last text.
          data.insert(data.end(), 16, 0x80);  // past the message: never read as its text
        }
        const auto decoded = asMessage(OSCPacket::Unpack(data));
        ASSERT_THAT(decoded->Values(), ElementsAre(Value(expected)))
            << "length " << length << ", high byte at " << high << ", room " << static_cast<int>(room);
      }
    }
  }
}

TEST(OSCRoundTrip, UnpackAtAPositionReadsNothingAtOrPastTheEndItIsGiven) {
  // The message is 8 + 4 + 4 = 16 bytes, and the four zeros after it bring the data to 20, so an
  // end can lie inside the data and still past the message.
  const Bytes data = concat(OSCMessage("/one", std::int32_t{1}).BinaryData(), Bytes(4, 0));
  // The start is taken by value because Unpack moves it. Each call then works on its own copy.
  const auto unpackUntil = [&](std::size_t start, std::int64_t end) { return OSCPacket::Unpack(data, start, end); };
  EXPECT_EQ(unpackUntil(0, 16)->Address(), "/one");
  // An end of 15 cuts the last byte of the int, though that byte is in the data. An end of 21 is
  // one more than the data holds. The last two calls give an end before the start and a range with
  // nothing in it.
  EXPECT_THROW(unpackUntil(0, 15), std::out_of_range);
  EXPECT_THROW(unpackUntil(0, 21), std::out_of_range);
  EXPECT_THROW(unpackUntil(0, -1), std::out_of_range);
  EXPECT_THROW(unpackUntil(8, 4), std::out_of_range);
  EXPECT_THROW(unpackUntil(20, 20), std::out_of_range);
}

TEST(OSCRoundTrip, UnpackAtAPositionAdvancesPastThePacket) {
  const Bytes first = OSCMessage("/one", std::int32_t{1}).BinaryData();
  const Bytes second = OSCMessage("/two", std::string("x")).BinaryData();
  const Bytes data = concat(first, second);
  // Passed by reference and moved on by each call, so packets standing one after another can be
  // read in turn without working out their sizes. Both messages take 16 bytes, and the position
  // goes from 0 to 16 to 32.
  std::size_t position = 0;
  EXPECT_EQ(OSCPacket::Unpack(data, position, static_cast<std::int64_t>(data.size()))->Address(), "/one");
  EXPECT_EQ(position, first.size());
  EXPECT_EQ(OSCPacket::Unpack(data, position, static_cast<std::int64_t>(data.size()))->Address(), "/two");
  EXPECT_EQ(position, data.size());
}

}  // namespace
}  // namespace mesarion::osc
