// The OSC codec and the TUIO client on a tracker's frame, beside liblo and oscpack
// measured in the same run. The frame: one bundle to "/tuio/2Dobj" holding `alive`
// with N ids, N `set` messages and `fseq`, for N = 1, 10 and 32.
#include <lo/lo.h>
#include <oscpack/osc/OscOutboundPacketStream.h>
#include <oscpack/osc/OscReceivedElements.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "osc/OSCBundle.h"
#include "osc/OSCMessage.h"
#include "osc/OSCPacket.h"
#include "tuio/TuioClient.h"

namespace {

using mesarion::osc::Bytes;
using mesarion::osc::OSCBundle;
using mesarion::osc::OSCMessage;
using mesarion::osc::OSCPacket;
using mesarion::osc::PacketPtr;
using mesarion::osc::Value;

constexpr const char* kObj = "/tuio/2Dobj";

// One `set` message's payload: two int32 and eight floats. Encoded it takes 72 bytes: 12 for the
// padded address, 16 for the type tags, 4 for "set", 8 for the ints and 32 for the floats.
struct Marker {
  std::int32_t session;
  std::int32_t symbol;
  std::array<float, 8> values;  // x, y, angle, x and y velocity, rotation velocity, two accelerations
};

std::vector<Marker> markers(std::int64_t count, int step) {
  std::vector<Marker> out;
  for (std::int32_t i = 0; i < count; ++i) {
    const float shift = 0.001F * static_cast<float>(step);
    out.push_back({100 + i,
                   i + 1,
                   {0.1F + 0.02F * static_cast<float>(i) + shift, 0.5F - shift, 0.01F * static_cast<float>(step), 0.06F,
                    -0.06F, 0.01F, 0.5F, 0.1F}});
  }
  return out;
}

// The order matters: `alive` names the sessions before their `set` messages, and `fseq` closes the
// frame. BM_FrameThroughClient also relies on `fseq` being last, because it overwrites the frame
// number at the end of the encoded bytes.
std::shared_ptr<OSCBundle> frameBundle(const std::vector<Marker>& frame, std::int32_t frameNumber) {
  auto bundle = std::make_shared<OSCBundle>();
  auto alive = std::make_shared<OSCMessage>(kObj, std::string("alive"));
  for (const Marker& marker : frame) {
    alive->Append(marker.session);
  }
  bundle->Append(alive);
  for (const Marker& marker : frame) {
    auto set = std::make_shared<OSCMessage>(kObj, std::string("set"));
    set->Append(marker.session);
    set->Append(marker.symbol);
    for (const float value : marker.values) {
      set->Append(value);
    }
    bundle->Append(set);
  }
  auto fseq = std::make_shared<OSCMessage>(kObj, std::string("fseq"));
  fseq->Append(frameNumber);
  bundle->Append(fseq);
  return bundle;
}

// Returned by value, so the bytes outlive the temporary bundle. The sizes are 156 bytes for N = 1,
// 888 for 10 and 2,668 for 32.
Bytes frameBytes(std::int64_t count) { return frameBundle(markers(count, 0), 1)->BinaryData(); }

// What every reader does with a value, so that none of them can skip the reading.
struct Checksum {
  std::int64_t ints = 0;
  float floats = 0;
  std::size_t text = 0;
};

// The frame is encoded before the loop, so the timing covers the unpacking and the reading. For N
// = 1 the ints add up to 202 (100 in `alive`, 100 and 1 in `set`, 1 in `fseq`) and the text to 45:
// three addresses of 11 characters, then 5 + 3 + 4.
void BM_DecodeOurs(benchmark::State& state) {
  const Bytes data = frameBytes(state.range(0));
  for (auto _ : state) {
    Checksum sum;
    const PacketPtr packet = OSCPacket::Unpack(data);
    for (const Value& element : packet->ValuesView()) {
      // get_if gives null for another kind of value, so this dereference needs a bundle whose
      // elements are packets, as frameBundle makes them.
      const OSCPacket& message = **std::get_if<PacketPtr>(&element);
      sum.text += message.Address().size();
      for (const Value& value : message.ValuesView()) {
        // By kind, the commonest first.
        if (const auto* f = std::get_if<float>(&value)) {
          sum.floats += *f;
        } else if (const auto* i = std::get_if<std::int32_t>(&value)) {
          sum.ints += *i;
        } else if (const auto* s = std::get_if<std::string>(&value)) {
          sum.text += s->size();
        }
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

// oscpack's zero-copy parse of the same bytes, reading every value through its
// checked accessors, or (kUnchecked) with the types taken from the tags and the
// values read with no further test.
template <bool kUnchecked>
void decodeWithOscpack(benchmark::State& state) {
  const Bytes data = frameBytes(state.range(0));
  const auto* contents = reinterpret_cast<const char*>(data.data());
  for (auto _ : state) {
    Checksum sum;
    const osc::ReceivedPacket packet(contents, data.size());
    const osc::ReceivedBundle bundle(packet);
    for (auto element = bundle.ElementsBegin(); element != bundle.ElementsEnd(); ++element) {
      const osc::ReceivedMessage message(*element);
      sum.text += std::strlen(message.AddressPattern());
      for (auto arg = message.ArgumentsBegin(); arg != message.ArgumentsEnd(); ++arg) {
        switch (arg->TypeTag()) {
          case osc::INT32_TYPE_TAG: sum.ints += kUnchecked ? arg->AsInt32Unchecked() : arg->AsInt32(); break;
          case osc::FLOAT_TYPE_TAG: sum.floats += kUnchecked ? arg->AsFloatUnchecked() : arg->AsFloat(); break;
          case osc::STRING_TYPE_TAG:
            sum.text += std::strlen(kUnchecked ? arg->AsStringUnchecked() : arg->AsString());
            break;
          default: break;
        }
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void BM_DecodeOscpack(benchmark::State& state) { decodeWithOscpack<false>(state); }
void BM_DecodeOscpackUnchecked(benchmark::State& state) { decodeWithOscpack<true>(state); }

// liblo has no public bundle reader: the bundle is walked by its element sizes and
// each element read with lo_message_deserialise, then every value read.
void BM_DecodeLiblo(benchmark::State& state) {
  Bytes data = frameBytes(state.range(0));
  for (auto _ : state) {
    Checksum sum;
    std::size_t at = 16;  // "#bundle" and the time tag
    while (at + 4 <= data.size()) {
      const std::size_t size = (std::size_t{data[at]} << 24U) | (std::size_t{data[at + 1]} << 16U) |
                               (std::size_t{data[at + 2]} << 8U) | data[at + 3];
      at += 4;
      int result = 0;
      lo_message message = lo_message_deserialise(data.data() + at, size, &result);
      at += size;
      if (message == nullptr) {
        state.SkipWithError("liblo could not read the frame");
        return;
      }
      const char* types = lo_message_get_types(message);
      lo_arg** argv = lo_message_get_argv(message);
      // liblo's argument pointers need not be aligned for their type: copied out.
      for (int i = 0; types[i] != '\0'; ++i) {
        switch (types[i]) {
          case LO_INT32: {
            std::int32_t value = 0;
            std::memcpy(&value, argv[i], sizeof value);
            sum.ints += value;
            break;
          }
          case LO_FLOAT: {
            float value = 0;
            std::memcpy(&value, argv[i], sizeof value);
            sum.floats += value;
            break;
          }
          case LO_STRING: sum.text += std::strlen(reinterpret_cast<const char*>(argv[i])); break;
          default: break;
        }
      }
      lo_message_free(message);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void BM_EncodeOurs(benchmark::State& state) {
  // The message objects are built once, outside the timing; the loop measures BinaryData alone.
  const auto bundle = frameBundle(markers(state.range(0), 0), 1);
  for (auto _ : state) {
    const Bytes& data = bundle->BinaryData();
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }
}

void BM_EncodeOscpack(benchmark::State& state) {
  const std::vector<Marker> frame = markers(state.range(0), 0);
  // Allocated once and reused: a new stream each iteration starts again at its beginning. The
  // largest frame here, 2,668 bytes, fits easily; oscpack throws when the buffer is too small.
  std::vector<char> buffer(65536);
  for (auto _ : state) {
    osc::OutboundPacketStream stream(buffer.data(), buffer.size());
    stream << osc::BeginBundle(0);
    stream << osc::BeginMessage(kObj) << "alive";
    for (const Marker& marker : frame) {
      stream << marker.session;
    }
    stream << osc::EndMessage;
    for (const Marker& marker : frame) {
      stream << osc::BeginMessage(kObj) << "set" << marker.session << marker.symbol;
      for (const float value : marker.values) {
        stream << value;
      }
      stream << osc::EndMessage;
    }
    stream << osc::BeginMessage(kObj) << "fseq" << std::int32_t{1} << osc::EndMessage;
    stream << osc::EndBundle;
    benchmark::DoNotOptimize(stream.Data());
    benchmark::ClobberMemory();
  }
}

// Keeps copies of what it is told, as the game's manager does.
class CopyingListener : public mesarion::tuio::TuioListener {
 public:
  void addTuioObject(const mesarion::tuio::TuioObject& tobj) override { keep(tobj); }
  void updateTuioObject(const mesarion::tuio::TuioObject& tobj) override { keep(tobj); }
  void removeTuioObject(const mesarion::tuio::TuioObject&) override {}
  void addTuioCursor(const mesarion::tuio::TuioCursor&) override {}
  void updateTuioCursor(const mesarion::tuio::TuioCursor&) override {}
  void removeTuioCursor(const mesarion::tuio::TuioCursor&) override {}
  // Counts finished frames, which BM_FrameThroughClient compares with its iterations.
  void refresh(mesarion::tuio::TuioTime) override { ++frames; }

  struct Copy {
    std::int32_t symbol = 0;
    float x = 0;
    float y = 0;
    float angle = 0;
  };
  std::vector<Copy> copies = std::vector<Copy>(64);
  std::int64_t frames = 0;

 private:
  // The modulo keeps the slot within the 64 copies. The benchmark's symbols run from 1 to 32, so
  // no two markers share a slot.
  void keep(const mesarion::tuio::TuioObject& tobj) {
    const auto slot = static_cast<std::size_t>(tobj.getSymbolID()) % copies.size();
    copies[slot] = {tobj.getSymbolID(), tobj.getX(), tobj.getY(), tobj.getAngle()};
  }
};

// Decode, processMessage of every message, the end-of-frame pass and the listener
// calls, with every marker moving every frame.
void BM_FrameThroughClient(benchmark::State& state) {
  // Encoding is done beforehand to keep it out of the timing. Neighbouring variants differ in
  // position and angle, also where step 63 is followed by step 0, so the markers move in every
  // frame.
  constexpr int kVariants = 64;
  std::vector<Bytes> frames;
  for (int step = 0; step < kVariants; ++step) {
    frames.push_back(frameBundle(markers(state.range(0), step), 1)->BinaryData());
  }
  mesarion::tuio::TuioTime::initSession();
  mesarion::tuio::TuioClient client;
  CopyingListener listener;
  client.addTuioListener(&listener);
  std::uint32_t frameNumber = 0;
  for (auto _ : state) {
    Bytes& data = frames[frameNumber % kVariants];
    // Raised before it is written, so the first frame carries 1. The number must keep growing
    // although the 64 datagrams repeat, since a TUIO client discards frames whose number is not
    // new.
    ++frameNumber;
    // The frame number is the datagram's last four bytes.
    for (int i = 0; i < 4; ++i) {
      // Big-endian, highest byte first: 258 is written as 0, 0, 1, 2. Patching the stored datagram
      // spares encoding it again.
      data[data.size() - 4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(frameNumber >> (24 - 8 * i));
    }
    const PacketPtr packet = OSCPacket::Unpack(data);
    client.handlePacket(*packet);
  }
  // Without this check, discarded frames would skip the listener calls and show up as a better
  // time.
  if (listener.frames != static_cast<std::int64_t>(state.iterations())) {
    state.SkipWithError("frames were dropped");
  }
}

// The argument is N, read through state.range(0). The same three counts are used for each
// benchmark, so the libraries can be compared size by size.
BENCHMARK(BM_DecodeOurs)->Arg(1)->Arg(10)->Arg(32);
BENCHMARK(BM_DecodeOscpack)->Arg(1)->Arg(10)->Arg(32);
BENCHMARK(BM_DecodeOscpackUnchecked)->Arg(1)->Arg(10)->Arg(32);
BENCHMARK(BM_DecodeLiblo)->Arg(1)->Arg(10)->Arg(32);
BENCHMARK(BM_EncodeOurs)->Arg(1)->Arg(10)->Arg(32);
BENCHMARK(BM_EncodeOscpack)->Arg(1)->Arg(10)->Arg(32);
BENCHMARK(BM_FrameThroughClient)->Arg(1)->Arg(10)->Arg(32);

}  // namespace

// Supplies main and the library's options: --benchmark_filter=Decode, for example, runs the four
// decoders at their three sizes.
BENCHMARK_MAIN();
