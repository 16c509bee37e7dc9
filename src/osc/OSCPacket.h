// The base of the OSC packets: a message or a bundle with its address, its values
// and the bytes of its latest encoding. It owns its values (nested packets are
// shared with whoever else holds them) and keeps them in place, so a packet is never
// copied or moved: it lives behind a PacketPtr. A packet is built, decoded and read
// by one thread at a time; the static codec helpers touch only what they are given.
#pragma once

#include <array>
#include <bit>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "osc/ValueList.h"

namespace mesarion::osc {

class OSCPacket;
using PacketPtr = std::shared_ptr<OSCPacket>;
using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;

class OSCPacket {
 public:
  virtual ~OSCPacket() = default;
  // A packet keeps its values in storage of its own: it is neither copied nor moved.
  OSCPacket(const OSCPacket&) = delete;
  OSCPacket& operator=(const OSCPacket&) = delete;

  // Decodes one datagram. A read past the end of the bytes or of a bundle element, a
  // wrong element size or bundles nested too deep throw std::out_of_range, and no
  // partial packet is returned. Null when the bytes hold a "#..." packet that is not
  // a bundle.
  static PacketPtr Unpack(ByteSpan bytes);
  // Decodes the packet at `start` (a position in the whole datagram) from the bytes
  // before `end`, and moves `start` past it. An `end` before `start` or past the
  // bytes throws std::out_of_range.
  static PacketPtr Unpack(ByteSpan bytes, std::size_t& start, std::int64_t end);

  // Encodes afresh on every call; the reference stays valid until the next encoding.
  const Bytes& BinaryData();
  // The bytes of the latest encoding, or none before the first.
  const std::optional<Bytes>& lastBinaryData() const noexcept { return binaryData; }

  const std::string& Address() const noexcept { return address; }
  void Address(std::string newAddress) { address = std::move(newAddress); }

  // A new list with the same values; changing it leaves the packet unchanged.
  std::vector<Value> Values() const { return {values.begin(), values.end()}; }
  // The values themselves, for readers that do not need a copy.
  std::span<const Value> ValuesView() const noexcept { return {values.data(), values.size()}; }

  virtual void pack() = 0;
  virtual void Append(Value value) = 0;
  virtual bool IsBundle() const = 0;

 protected:
  explicit OSCPacket(std::string packetAddress) : address(std::move(packetAddress)) {}

  // Decodes the packet at `start`; `bytes` end where its room ends (the datagram or
  // its bundle element), and `depth` bundles hold it.
  static PacketPtr unpackAt(ByteSpan bytes, std::size_t& start, int depth);
  // The bytes before `end`, for a caller's packet at `start`.
  static ByteSpan bytesBefore(ByteSpan bytes, std::size_t start, std::int64_t end);

  // The buffer that pack() writes into; it keeps its capacity between encodings.
  Bytes& freshBinaryData();

  static void addBytes(Bytes& data, ByteSpan bytes);
  static void padNull(Bytes& data);
  template <std::size_t N>
  static std::array<std::uint8_t, N> swapEndian(const std::array<std::uint8_t, N>& data) {
    std::array<std::uint8_t, N> reversed{};
    for (std::size_t i = 0; i < N; ++i) {
      reversed[i] = data[N - 1 - i];
    }
    return reversed;
  }
  static std::array<std::uint8_t, 4> packInt(std::int32_t value);
  static std::array<std::uint8_t, 8> packLong(std::int64_t value);
  static std::array<std::uint8_t, 4> packFloat(float value);
  static std::array<std::uint8_t, 8> packDouble(double value);
  // Appends the text as 7-bit ASCII, with no terminator: each character outside
  // ASCII (one UTF-8 sequence) becomes one '?'.
  static void packString(Bytes& data, std::string_view value);

  // The encoders size the bytes first and then write them in one pass.
  // The number of bytes packString writes for the text.
  static std::size_t asciiLength(std::string_view value) noexcept;
  // A string field's size: the text and one to four zero bytes, starting on a
  // multiple of four as every field of a message does.
  static std::size_t fieldLength(std::size_t textLength) noexcept { return 4 * (textLength / 4 + 1); }
  // Writes packString's bytes at `out`; returns the end.
  static std::uint8_t* writeAscii(std::uint8_t* out, std::string_view value) noexcept;
  static std::uint8_t* writeBig32(std::uint8_t* out, std::uint32_t value) noexcept {
    out[0] = static_cast<std::uint8_t>(value >> 24U);
    out[1] = static_cast<std::uint8_t>(value >> 16U);
    out[2] = static_cast<std::uint8_t>(value >> 8U);
    out[3] = static_cast<std::uint8_t>(value);
    return out + 4;
  }
  static std::uint8_t* writeBig64(std::uint8_t* out, std::uint64_t value) noexcept {
    return writeBig32(writeBig32(out, static_cast<std::uint32_t>(value >> 32U)), static_cast<std::uint32_t>(value));
  }

  // Inline: the decoder calls them once per argument.
  static std::int32_t unpackInt(ByteSpan bytes, std::size_t& start) {
    return static_cast<std::int32_t>(readBig32(bytes, start));
  }
  static std::int64_t unpackLong(ByteSpan bytes, std::size_t& start) {
    return static_cast<std::int64_t>(readBig64(bytes, start));
  }
  static float unpackFloat(ByteSpan bytes, std::size_t& start) { return std::bit_cast<float>(readBig32(bytes, start)); }
  static double unpackDouble(ByteSpan bytes, std::size_t& start) {
    return std::bit_cast<double>(readBig64(bytes, start));
  }
  // The bytes a short text is copied with, the most a string keeps in itself.
  static constexpr std::size_t kShortCopy = 15;
  // A string field found in a datagram: where its bytes lie and how to copy them.
  struct TextField {
    const char* first;
    std::size_t length;
    // Fifteen when that many bytes lie in the datagram: OSC texts are short, and a
    // copy of fixed size (inlined, into the string's own buffer) cut back to the
    // length beats a library call to copy a few bytes.
    std::size_t copyLength;
    bool highBytes;    // a byte above 127, which reads as '?'
    std::size_t next;  // the position past the zero and the padding
  };

  // Finds the string field at `start` and moves `start` to the next multiple of four
  // past its zero byte. The padding bytes are not examined and may lie up to three
  // bytes past the end.
  static TextField unpackTextField(ByteSpan bytes, std::size_t& start) {
    const TextField field = textFieldAt(bytes, start);
    start = field.next;
    return field;
  }
  // The same without moving a position: the decoder keeps its position in a local
  // of its own, which the compiler can then hold in a register.
  static TextField textFieldAt(ByteSpan bytes, std::size_t start) {
    if (start >= bytes.size()) {
      throwStringPastEnd(bytes.size(), start);
    }
    const std::uint8_t* first = bytes.data() + start;
    const std::size_t available = bytes.size() - start;
    // Four bytes at a time while four remain; in the word that holds a zero byte, an
    // exact per-byte test finds the first one. The last few bytes of a datagram go
    // one at a time. Nothing past the end is read.
    std::size_t length = 0;
    std::uint32_t seen = 0;
#if defined(__SSE2__)
    // Sixteen bytes at once while sixteen remain, which covers every text a tracker
    // sends: one compare finds the zero and the bytes' top bits tell a byte above 127.
    if (available >= 16) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
      const auto zeros = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_setzero_si128())));
      const auto high = static_cast<std::uint32_t>(_mm_movemask_epi8(chunk));
      if (zeros != 0) {
        length = static_cast<std::size_t>(std::countr_zero(zeros));
        const bool highBytes = (high & ((1U << length) - 1U)) != 0;
        return {reinterpret_cast<const char*>(first), length, kShortCopy, highBytes, 4 * ((start + length + 4) / 4)};
      }
      seen = high != 0 ? 0x80U : 0U;
      length = 16;
    }
#endif
    for (;;) {
      if (available - length < 4) {
        while (length < available && first[length] != 0) {
          seen |= first[length];
          ++length;
        }
        break;
      }
      std::uint32_t word = 0;
      std::memcpy(&word, first + length, 4);
      const std::uint32_t zeros = (word - 0x01010101U) & ~word & 0x80808080U;
      if (zeros == 0) {
        seen |= word;
        length += 4;
        continue;
      }
      const std::uint32_t exact = ~(((word & 0x7F7F7F7FU) + 0x7F7F7F7FU) | word | 0x7F7F7F7FU);
      const int zeroBit =
          std::endian::native == std::endian::little ? std::countr_zero(exact) : std::countl_zero(exact);
      const auto before = static_cast<std::size_t>(zeroBit / 8);
      for (std::size_t i = 0; i < before; ++i) {
        seen |= first[length + i];
      }
      length += before;
      break;
    }
    if (length == available) {
      throwStringWithoutZero(bytes.size(), start);
    }
    return {reinterpret_cast<const char*>(first), length,
            length <= kShortCopy && available >= kShortCopy ? kShortCopy : length, (seen & 0x80808080U) != 0,
            4 * ((start + length + 4) / 4)};
  }
  // The raw bytes of a string field.
  static std::string_view unpackStringView(ByteSpan bytes, std::size_t& start) {
    const TextField field = unpackTextField(bytes, start);
    return {field.first, field.length};
  }
  // A text of the field's first copyLength bytes. The short copy is spelt with its
  // constant length, so that the compiler inlines it: a length known only at run
  // time costs a call to the library's memcpy, even for fifteen bytes.
  static std::string copyOf(const TextField& field) {
    return field.copyLength == kShortCopy ? std::string(field.first, kShortCopy)
                                          : std::string(field.first, field.copyLength);
  }
  // Completes a text built from field.first .. field.first + field.copyLength.
  static void finishText(std::string& text, const TextField& field) {
    if (field.copyLength != field.length) {
      text.erase(field.length);
    }
    if (field.highBytes) {
      for (char& c : text) {
        if (static_cast<std::uint8_t>(c) > 127) {
          c = '?';
        }
      }
    }
  }
  // A string field as text, each byte above 127 read as '?'.
  static std::string unpackString(ByteSpan bytes, std::size_t& start) {
    const TextField field = unpackTextField(bytes, start);
    std::string text = copyOf(field);
    finishText(text, field);
    return text;
  }

  // The address straight from its string field, with no copy between.
  explicit OSCPacket(const TextField& field) : address(copyOf(field)) { finishText(address, field); }

  // The position past a field of `count` bytes at `at` that is stepped over unread.
  static std::size_t pastField(ByteSpan bytes, std::size_t at, std::size_t count) {
    requireBytes(bytes, at, count);
    return at + count;
  }

  // Checked reads at a position that they leave alone.
  static std::uint32_t big32At(ByteSpan bytes, std::size_t at) {
    requireBytes(bytes, at, 4);
    return big32(bytes.data() + at);
  }
  static std::uint64_t big64At(ByteSpan bytes, std::size_t at) {
    requireBytes(bytes, at, 8);
    const std::uint8_t* p = bytes.data() + at;
    return (std::uint64_t{big32(p)} << 32U) | big32(p + 4);
  }
  // The four bytes at `p`, which the caller has checked; the compiler reads the
  // shifts as one load and a byte swap.
  static std::uint32_t big32(const std::uint8_t* p) noexcept {
    return (std::uint32_t{p[0]} << 24U) | (std::uint32_t{p[1]} << 16U) | (std::uint32_t{p[2]} << 8U) | p[3];
  }

  std::optional<Bytes> binaryData;
  std::string address;
  ValueList values;

 private:
  // Every read of outside bytes is checked first: a datagram is untrusted. A position
  // never lies more than a text's padding (three bytes) past the end and a count is
  // at most a blob's 31-bit size, so the sum cannot wrap and one comparison is exact.
  static void requireBytes(ByteSpan bytes, std::size_t start, std::size_t count) {
    if (start + count > bytes.size()) {
      throwPastEnd(bytes.size(), start, count);
    }
  }
  [[noreturn]] static void throwPastEnd(std::size_t size, std::size_t start, std::size_t count);
  [[noreturn]] static void throwStringPastEnd(std::size_t size, std::size_t start);
  [[noreturn]] static void throwStringWithoutZero(std::size_t size, std::size_t start);
  static std::uint32_t readBig32(ByteSpan bytes, std::size_t& start) {
    const std::uint32_t value = big32At(bytes, start);
    start += 4;
    return value;
  }
  static std::uint64_t readBig64(ByteSpan bytes, std::size_t& start) {
    const std::uint64_t value = big64At(bytes, start);
    start += 8;
    return value;
  }
};

}  // namespace mesarion::osc
