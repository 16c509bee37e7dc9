/*
 * Routes incoming bytes to the bundle or message decoder and supplies the big-endian and ASCII
 * writers that encoding builds on. Both public decode entries meet in unpackAt, which peeks at one
 * byte and hands over the position without moving it. In the other direction BinaryData runs the
 * subclass's pack() and returns the buffer it filled. Text is measured by asciiLength before
 * writeAscii writes it, so the two must agree on the byte count.
 */
#include "osc/OSCPacket.h"

#include <bit>
#include <cstring>
#include <stdexcept>
#include <string>

#include "osc/OSCBundle.h"
#include "osc/OSCMessage.h"

namespace mesarion::osc {

namespace {

template <std::size_t N>
std::array<std::uint8_t, N> writeBigEndian(std::uint64_t value) {
  std::array<std::uint8_t, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    // The lowest byte goes last: with N = 4, 0x01020304 puts 04 in out[3] first and 01 in out[0]
    // at the end.
    out[N - 1 - i] = static_cast<std::uint8_t>(value >> (8U * i));
  }
  return out;
}

// The decoder's bytes end where the datagram or the bundle element being decoded
// ends, so its errors name that end as a position.
std::string endOfRoom(std::size_t size) {
  return "the end of its packet or bundle element (position " + std::to_string(size) + ")";
}

}  // namespace

void OSCPacket::throwPastEnd(std::size_t size, std::size_t start, std::size_t count) {
  throw std::out_of_range("OSC read of " + std::to_string(count) + " bytes at position " + std::to_string(start) +
                          " runs past " + endOfRoom(size));
}

PacketPtr OSCPacket::Unpack(ByteSpan bytes) {
  std::size_t start = 0;
  return unpackAt(bytes, start, 0);
}

PacketPtr OSCPacket::Unpack(ByteSpan bytes, std::size_t& start, std::int64_t end) {
  return unpackAt(bytesBefore(bytes, start, end), start, 0);
}

PacketPtr OSCPacket::unpackAt(ByteSpan bytes, std::size_t& start, int depth) {
  // An empty datagram, or a start at the end of the room, throws here before bytes[start] is read.
  requireBytes(bytes, start, 1);
  if (bytes[start] == '#') {
    return OSCBundle::unpackNested(bytes, start, depth);
  }
  return OSCMessage::Unpack(bytes, start);
}

ByteSpan OSCPacket::bytesBefore(ByteSpan bytes, std::size_t start, std::int64_t end) {
  if (end < 0 || static_cast<std::uint64_t>(end) < start || static_cast<std::uint64_t>(end) > bytes.size()) {
    throw std::out_of_range("OSC packet at position " + std::to_string(start) + " cannot end at position " +
                            std::to_string(end) + " of " + std::to_string(bytes.size()) + " bytes");
  }
  // The view still begins at the datagram's first byte, so start stays valid and padding to
  // multiples of four is counted from the same origin.
  return bytes.first(static_cast<std::size_t>(end));
}

const Bytes& OSCPacket::BinaryData() {
  pack();
  // Dereferenced unchecked: every pack() override must leave binaryData holding a value, which
  // freshBinaryData ensures.
  return *binaryData;
}

Bytes& OSCPacket::freshBinaryData() {
  if (!binaryData) {
    binaryData.emplace();
  }
  binaryData->clear();
  return *binaryData;
}

void OSCPacket::addBytes(Bytes& data, ByteSpan bytes) { data.insert(data.end(), bytes.begin(), bytes.end()); }

// Adds one to four zeros, never none, so a text always gets its terminator: size 5 gains three,
// size 8 gains four.
void OSCPacket::padNull(Bytes& data) { data.insert(data.end(), 4 - data.size() % 4, std::uint8_t{0}); }

// The shifts write big-endian whatever the host order is, which is what the
// reversal on a little-endian host amounts to.
std::array<std::uint8_t, 4> OSCPacket::packInt(std::int32_t value) {
  return writeBigEndian<4>(static_cast<std::uint32_t>(value));
}

std::array<std::uint8_t, 8> OSCPacket::packLong(std::int64_t value) {
  return writeBigEndian<8>(static_cast<std::uint64_t>(value));
}

std::array<std::uint8_t, 4> OSCPacket::packFloat(float value) {
  // The bit pattern is sent, not a converted number: 1.0f is 0x3F800000 and goes out as 3F 80 00
  // 00.
  return writeBigEndian<4>(std::bit_cast<std::uint32_t>(value));
}

std::array<std::uint8_t, 8> OSCPacket::packDouble(double value) {
  return writeBigEndian<8>(std::bit_cast<std::uint64_t>(value));
}

void OSCPacket::packString(Bytes& data, std::string_view value) {
  const std::size_t first = data.size();
  data.resize(first + asciiLength(value));
  // The pointer is taken after the resize, which may have moved the buffer.
  writeAscii(data.data() + first, value);
}

namespace {

bool isAscii(std::string_view value) noexcept {
  for (const char c : value) {
    // Where char is signed, bytes from 0x80 up are negative, so the comparison needs the unsigned
    // cast.
    if (static_cast<std::uint8_t>(c) >= 0x80) {
      return false;
    }
  }
  return true;
}

// Calls `emit` with each byte written for a text that is not all ASCII: one '?' per
// UTF-8 sequence, its continuation bytes dropped.
template <class Emit>
void forEachAsciiByte(std::string_view value, Emit emit) {
  bool inSequence = false;
  for (const char c : value) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x80) {
      emit(byte);
      inSequence = false;
    } else if ((byte & 0xC0U) != 0x80U || !inSequence) {
      // Reached by a lead byte or by a continuation byte with no sequence open. For C3 A9, C3
      // gives '?' and A9 is dropped; a stray A9 after ASCII gives its own '?'.
      emit(std::uint8_t{'?'});
      inSequence = true;
    }
  }
}

}  // namespace

std::size_t OSCPacket::asciiLength(std::string_view value) noexcept {
  if (isAscii(value)) {
    return value.size();
  }
  std::size_t length = 0;
  forEachAsciiByte(value, [&](std::uint8_t) { ++length; });
  return length;
}

// The caller provides asciiLength(value) bytes at out; no bound is checked here.
std::uint8_t* OSCPacket::writeAscii(std::uint8_t* out, std::string_view value) noexcept {
  if (isAscii(value)) {
    std::memcpy(out, value.data(), value.size());
    return out + value.size();
  }
  forEachAsciiByte(value, [&](std::uint8_t byte) { *out++ = byte; });
  return out;
}

// Also raised when start equals size, since even an empty text needs its zero byte.
void OSCPacket::throwStringPastEnd(std::size_t size, std::size_t start) {
  throw std::out_of_range("OSC string at position " + std::to_string(start) + " starts past " + endOfRoom(size));
}

void OSCPacket::throwStringWithoutZero(std::size_t size, std::size_t start) {
  throw std::out_of_range("OSC string at position " + std::to_string(start) + " has no zero byte before " +
                          endOfRoom(size));
}

}  // namespace mesarion::osc
