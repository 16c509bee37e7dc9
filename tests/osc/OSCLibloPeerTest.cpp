// liblo as an independent OSC implementation: what it encodes we decode to the same
// values, and what we encode it reads back.
#include <lo/lo.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "osc/OSCBundle.h"
#include "osc/OSCMessage.h"
#include "osc/OSCPacket.h"

namespace mesarion::osc {
namespace {

using ::testing::ElementsAre;

// Lets a unique_ptr release a liblo message. It suits messages a test keeps for itself; one added
// to a bundle is released with that bundle and must not also be held here.
struct LoMessageFree {
  void operator()(lo_message m) const { lo_message_free(m); }
};
// Frees the bundle together with the messages and inner bundles added to it. That is why the tests
// leave those as raw pointers: a second owner would free them twice.
struct LoBundleFree {
  void operator()(lo_bundle b) const { lo_bundle_free_recursive(b); }
};
using LoMessage = std::unique_ptr<std::remove_pointer_t<lo_message>, LoMessageFree>;
using LoBundle = std::unique_ptr<std::remove_pointer_t<lo_bundle>, LoBundleFree>;

// Takes ownership of `data`: the bytes are copied into a vector and the buffer is freed, so the
// caller must not touch the pointer afterwards.
Bytes takeBuffer(void* data, std::size_t size) {
  Bytes out(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
  std::free(data);  // NOLINT(cppcoreguidelines-no-malloc): liblo hands out malloc'd buffers
  return out;
}

Bytes serialise(lo_message message, const char* path) {
  std::size_t size = 0;
  // A null target makes liblo allocate a buffer of the right length itself and report that length
  // through `size`.
  void* data = lo_message_serialise(message, path, nullptr, &size);
  return takeBuffer(data, size);
}

Bytes serialise(lo_bundle bundle) {
  std::size_t size = 0;
  void* data = lo_bundle_serialise(bundle, nullptr, &size);
  return takeBuffer(data, size);
}

// liblo reads a message from a buffer of its own.
LoMessage deserialise(const Bytes& data) {
  // liblo takes a non-const pointer, so it is given a scratch copy and the caller's bytes stay as
  // they were. The copy ends with this function, while the returned message lives on.
  Bytes copy = data;
  int result = 0;
  LoMessage message(lo_message_deserialise(copy.data(), copy.size(), &result));
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
  // Callers therefore check for null themselves before they read arguments.
  EXPECT_EQ(result, 0) << "liblo could not read our bytes";
  return message;
}

// liblo's argument pointers need not be aligned for their type, so each value is
// copied out rather than read through the union.
template <class T>
T argument(lo_message message, int index) {
  // Nothing compares T with the argument's type tag, so the caller must pick the matching type;
  // the tests check the tag string first. Indexes start at 0 and count the leading text argument
  // too.
  T value{};
  std::memcpy(&value, lo_message_get_argv(message)[index], sizeof value);
  return value;
}

std::string textArgument(lo_message message, int index) {
  // A text argument's characters start right at the argument pointer, so the cast reads them up to
  // their closing zero. Use it for text arguments alone.
  return reinterpret_cast<const char*>(lo_message_get_argv(message)[index]);
}

// Builds eleven arguments: the text, two integers and eight floats. The raw pointer is returned
// for a bundle to take over; a caller that doesn't add it to one has to free it.
lo_message tuioSet(std::int32_t session, std::int32_t symbol, float x, float y, float angle) {
  lo_message m = lo_message_new();
  lo_message_add_string(m, "set");
  lo_message_add_int32(m, session);
  lo_message_add_int32(m, symbol);
  for (const float value : {x, y, angle, 0.1F, -0.2F, 0.0F, 1.5F, 0.0F}) {
    lo_message_add_float(m, value);
  }
  return m;
}

// A TUIO-like `set` with, between its arguments, every kind that gives no value, as
// liblo encodes them.
lo_message setAmongKindsWithoutValues() {
  lo_message m = lo_message_new();
  // Five bytes is deliberately not a multiple of four: on the wire the blob takes 4 bytes of
  // length, 5 of data and 3 of padding, so a decoder that forgets the padding misreads what
  // follows.
  const std::uint8_t blobBytes[] = {1, 2, 3, 4, 5};
  lo_blob blob = lo_blob_new(sizeof blobBytes, blobBytes);
  std::uint8_t midi[4] = {0, 0x90, 60, 100};
  lo_message_add_string(m, "set");
  lo_message_add_int32(m, 5);
  lo_message_add_blob(m, blob);
  lo_message_add_int32(m, 12);
  lo_message_add_timetag(m, lo_timetag{0x83AA7E80U, 1});
  lo_message_add_float(m, 0.3F);
  // True, nil, false and infinitum exist just as type tags and take no argument bytes, unlike the
  // time tag (8 bytes), char (4) and MIDI (4). Stepping over each kind needs its own length.
  lo_message_add_true(m);
  lo_message_add_float(m, 0.4F);
  lo_message_add_nil(m);
  lo_message_add_false(m);
  lo_message_add_infinitum(m);
  lo_message_add_char(m, 'x');
  lo_message_add_midi(m, midi);
  lo_message_add_float(m, 1.0F);
  // The message holds its own copy of the blob's data, so the blob can go before the message is
  // serialised.
  lo_blob_free(blob);
  return m;
}

TEST(LibloToOurs, KindsWithoutValuesAreSteppedOverAndTheArgumentsAroundThemDecode) {
  const LoMessage m(setAmongKindsWithoutValues());
  const Bytes data = serialise(m.get(), "/tuio/2Dobj");
  // Checks the premise first: liblo really wrote these tags in this order. Otherwise the test
  // could pass without the kinds it is about.
  ASSERT_NE(std::string(data.begin(), data.end()).find(",sibitfTfNFIcmf"), std::string::npos);

  ::testing::internal::CaptureStdout();
  const auto decoded = std::dynamic_pointer_cast<OSCMessage>(OSCPacket::Unpack(data));
  // Stepping over a known kind is silent; a console line here would mean it was treated as an
  // error.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  ASSERT_NE(decoded, nullptr);
  // A wrong length for one skipped kind would shift the reads after it. The 0.3 follows the blob
  // and time tag, and the 1.0 follows the char and MIDI bytes, so those values reveal a bad step.
  EXPECT_THAT(decoded->Values(), ElementsAre(Value(std::string("set")), Value(std::int32_t{5}), Value(std::int32_t{12}),
                                             Value(0.3F), Value(0.4F), Value(1.0F)));
  // The tags are those of the six kept values, so the skipped kinds leave no trace when the
  // message is encoded again.
  EXPECT_EQ(decoded->TypeTag(), ",siifff");
  // What we encode of it again, liblo reads as those values alone.
  const LoMessage read = deserialise(decoded->BinaryData());
  ASSERT_NE(read, nullptr);
  EXPECT_STREQ(lo_message_get_types(read.get()), "siifff");
  EXPECT_EQ(argument<float>(read.get(), 5), 1.0F);
}

TEST(LibloToOurs, BundleElementAfterOneWithKindsWithoutValuesDecodes) {
  LoBundle bundle(lo_bundle_new(lo_timetag{0, 1}));
  // From here the bundle is responsible for the message, and LoBundleFree releases it at the end
  // of the test.
  lo_bundle_add_message(bundle.get(), "/tuio/2Dobj", setAmongKindsWithoutValues());
  lo_message fseq = lo_message_new();
  lo_message_add_string(fseq, "fseq");
  lo_message_add_int32(fseq, 42);
  lo_bundle_add_message(bundle.get(), "/tuio/2Dobj", fseq);

  const auto decoded = std::dynamic_pointer_cast<OSCBundle>(OSCPacket::Unpack(serialise(bundle.get())));
  ASSERT_NE(decoded, nullptr);
  ASSERT_EQ(decoded->Values().size(), 2U);
  // Six of the fourteen arguments give values. The element after it must still be found and
  // decoded in full.
  EXPECT_EQ(std::get<PacketPtr>(decoded->Values()[0])->Values().size(), 6U);
  EXPECT_THAT(std::get<PacketPtr>(decoded->Values()[1])->Values(),
              ElementsAre(Value(std::string("fseq")), Value(std::int32_t{42})));
}

TEST(LibloToOurs, EveryArgumentKindDecodesToTheSameValue) {
  LoMessage m(lo_message_new());
  lo_message_add_int32(m.get(), -2);
  lo_message_add_int64(m.get(), INT64_C(-9000000000));
  lo_message_add_float(m.get(), 0.25F);
  lo_message_add_double(m.get(), 1e300);
  lo_message_add_string(m.get(), "texto");
  lo_message_add_symbol(m.get(), "simbolo");
  const Bytes data = serialise(m.get(), "/kinds");

  const auto decoded = std::dynamic_pointer_cast<OSCMessage>(OSCPacket::Unpack(data));
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->Address(), "/kinds");
  EXPECT_THAT(decoded->Values(), ElementsAre(Value(std::int32_t{-2}), Value(std::int64_t{-9000000000}), Value(0.25F),
                                             Value(1e300), Value(std::string("texto")), Value(std::string("simbolo"))));
  EXPECT_EQ(decoded->TypeTag(), ",ihfdss");
  // Re-encoded, it differs from liblo's bytes only in the symbol's tag.
  Bytes expected = data;
  const auto tagAt = std::string(expected.begin(), expected.end()).find(",ihfdsS");
  ASSERT_NE(tagAt, std::string::npos);
  expected[tagAt + 6] = 's';
  EXPECT_EQ(decoded->BinaryData(), expected);
}

TEST(LibloToOurs, TuioBundleWithNestedBundleDecodes) {
  // Both halves have their top bit set, so the joined value is negative as a signed number, and
  // sign-extending the low half by mistake would spoil the seconds.
  LoBundle bundle(lo_bundle_new(lo_timetag{0x83AA7E80U, 0x80000000U}));
  lo_message alive = lo_message_new();
  lo_message_add_string(alive, "alive");
  lo_message_add_int32(alive, 5);
  lo_message_add_int32(alive, 6);
  lo_bundle_add_message(bundle.get(), "/tuio/2Dobj", alive);
  lo_bundle_add_message(bundle.get(), "/tuio/2Dobj", tuioSet(5, 12, 0.3F, 0.4F, 1.0F));
  lo_bundle inner = lo_bundle_new(lo_timetag{1, 2});
  lo_message fseq = lo_message_new();
  lo_message_add_string(fseq, "fseq");
  lo_message_add_int32(fseq, 42);
  lo_bundle_add_message(inner, "/tuio/2Dobj", fseq);
  // The inner bundle now belongs to the outer one and is freed with it, so it gets no LoBundle of
  // its own.
  lo_bundle_add_bundle(bundle.get(), inner);
  const Bytes data = serialise(bundle.get());

  const auto decoded = std::dynamic_pointer_cast<OSCBundle>(OSCPacket::Unpack(data));
  ASSERT_NE(decoded, nullptr);
  // Seconds and fraction kept as one signed 64-bit number, uninterpreted.
  EXPECT_EQ(decoded->getTimeStamp(), static_cast<std::int64_t>(0x83AA7E8080000000ULL));
  // Kept in a local because the references taken below point into it.
  const auto elements = decoded->Values();
  ASSERT_EQ(elements.size(), 3U);
  const auto& aliveMessage = std::get<PacketPtr>(elements[0]);
  EXPECT_EQ(aliveMessage->Address(), "/tuio/2Dobj");
  EXPECT_THAT(aliveMessage->Values(),
              ElementsAre(Value(std::string("alive")), Value(std::int32_t{5}), Value(std::int32_t{6})));
  EXPECT_THAT(std::get<PacketPtr>(elements[1])->Values(),
              ElementsAre(Value(std::string("set")), Value(std::int32_t{5}), Value(std::int32_t{12}), Value(0.3F),
                          Value(0.4F), Value(1.0F), Value(0.1F), Value(-0.2F), Value(0.0F), Value(1.5F), Value(0.0F)));
  const auto nested = std::dynamic_pointer_cast<OSCBundle>(std::get<PacketPtr>(elements[2]));
  ASSERT_NE(nested, nullptr);
  // Seconds go in the high 32 bits and the fraction in the low ones: {1, 2} becomes 4294967296 + 2
  // = 4294967298.
  EXPECT_EQ(nested->getTimeStamp(), (INT64_C(1) << 32) | 2);
  ASSERT_EQ(nested->Values().size(), 1U);
  EXPECT_THAT(std::get<PacketPtr>(nested->Values()[0])->Values(),
              ElementsAre(Value(std::string("fseq")), Value(std::int32_t{42})));
}

// The C++ type passed to Append decides the tag: 0.5F gives `f`, while -0.125 is a double and
// gives `d`. "abcd" fills four bytes exactly, so its closing zero needs a further padded group of
// four.
TEST(OursToLiblo, MessageReadsBackWithTheSameTypesAndValues) {
  OSCMessage message("/tuio/2Dcur");
  message.Append(std::string("set"));
  message.Append(std::int32_t{-7});
  message.Append(std::int64_t{1} << 40);
  message.Append(0.5F);
  message.Append(-0.125);
  message.Append(std::string("abcd"));
  const LoMessage read = deserialise(message.BinaryData());
  ASSERT_NE(read, nullptr);
  EXPECT_STREQ(lo_message_get_types(read.get()), "sihfds");
  EXPECT_EQ(textArgument(read.get(), 0), "set");
  EXPECT_EQ(argument<std::int32_t>(read.get(), 1), -7);
  EXPECT_EQ(argument<std::int64_t>(read.get(), 2), std::int64_t{1} << 40);
  EXPECT_EQ(argument<float>(read.get(), 3), 0.5F);
  EXPECT_EQ(argument<double>(read.get(), 4), -0.125);
  EXPECT_EQ(textArgument(read.get(), 5), "abcd");
}

// With no arguments, liblo must still accept the address and type tags, and count zero arguments.
TEST(OursToLiblo, EmptyMessageReadsBack) {
  const LoMessage read = deserialise(OSCMessage("/nada").BinaryData());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(lo_message_get_argc(read.get()), 0);
}

TEST(OursToLiblo, BundleElementsReadBackOneByOne) {
  OSCBundle bundle(999);
  for (std::int32_t frame = 1; frame <= 3; ++frame) {
    auto fseq = std::make_shared<OSCMessage>("/tuio/2Dobj", std::string("fseq"));
    fseq->Append(frame);
    bundle.Append(fseq);
  }
  const Bytes data = bundle.BinaryData();
  ASSERT_GE(data.size(), 16U);
  EXPECT_EQ(std::memcmp(data.data(), "#bundle\0", 8), 0);
  // The time tag is liblo's own "immediately".
  const lo_timetag immediately = LO_TT_IMMEDIATE;
  const Bytes tag(data.begin() + 8, data.begin() + 16);
  EXPECT_EQ((std::uint32_t{tag[0]} << 24U) | (std::uint32_t{tag[1]} << 16U) | (std::uint32_t{tag[2]} << 8U) | tag[3],
            immediately.sec);
  EXPECT_EQ((std::uint32_t{tag[4]} << 24U) | (std::uint32_t{tag[5]} << 16U) | (std::uint32_t{tag[6]} << 8U) | tag[7],
            immediately.frac);
  // Walk the elements by their sizes, as any OSC reader does, and let liblo read each.
  std::size_t at = 16;
  std::int32_t frame = 1;
  while (at < data.size()) {
    ASSERT_LE(at + 4, data.size());
    const std::size_t size = (std::size_t{data[at]} << 24U) | (std::size_t{data[at + 1]} << 16U) |
                             (std::size_t{data[at + 2]} << 8U) | data[at + 3];
    at += 4;
    ASSERT_LE(at + size, data.size());
    const LoMessage read = deserialise(
        Bytes(data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at + size)));
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(lo_message_get_types(read.get()), "si");
    EXPECT_EQ(argument<std::int32_t>(read.get(), 1), frame);
    ++frame;
    at += size;
  }
  EXPECT_EQ(frame, 4);
}

}  // namespace
}  // namespace mesarion::osc
