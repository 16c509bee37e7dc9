// The base of the OSC packets: a message or a bundle with its address, its values
// and the bytes of its latest encoding. It owns its values (nested packets are
// shared with whoever else holds them). A packet is built, decoded and read by one
// thread at a time; the static codec helpers touch only what they are given.
#pragma once

#include <array>
#include <bit>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mesarion::osc {

class OSCPacket;
using PacketPtr = std::shared_ptr<OSCPacket>;
using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;

// One value of a message or a bundle. The seven kinds stay distinct: an int32 is
// never widened to an int64, nor a float to a double. std::monostate is the empty
// value; a null PacketPtr counts as empty too.
using Value = std::variant<std::monostate, std::int32_t, std::int64_t, float, double, std::string, PacketPtr>;

class OSCPacket {
 public:
  virtual ~OSCPacket() = default;
  // A packet keeps its values in storage of its own: it is neither copied nor moved.
  OSCPacket(const OSCPacket&) = delete;
  OSCPacket& operator=(const OSCPacket&) = delete;

  // Decodes one datagram. A read past the end of the bytes throws std::out_of_range,
  // and no partial packet is returned. Null when the bytes hold a "#..." packet that
  // is not a bundle.
  static PacketPtr Unpack(ByteSpan bytes);
  // Decodes the packet at `start` (a position in the whole datagram) and moves
  // `start` past it. `end` bounds only a bundle's element loop.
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
  std::span<const Value> ValuesView() const noexcept { return values; }

  virtual void pack() = 0;
  virtual void Append(Value value) = 0;
  virtual bool IsBundle() const = 0;

 protected:
  explicit OSCPacket(std::string packetAddress) : address(std::move(packetAddress)) {}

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
  // A string field found in a datagram: where its bytes lie and how to copy them.
  struct TextField {
    const char* first;
    std::size_t length;
    // Fifteen when that many bytes lie in the datagram: OSC texts are short, and a
    // copy of fixed size (inlined, into the string's own buffer) cut back to the
    // length beats a library call to copy a few bytes.
    std::size_t copyLength;
    bool highBytes;  // a byte above 127, which reads as '?'
  };

  // Finds the string field at `start` and moves `start` to the next multiple of four
  // past its zero byte. The padding bytes are not examined and may lie up to three
  // bytes past the end.
  static TextField unpackTextField(ByteSpan bytes, std::size_t& start) {
    if (start >= bytes.size()) {
      throwStringPastEnd(bytes.size(), start);
    }
    const std::uint8_t* first = bytes.data() + start;
    const std::size_t available = bytes.size() - start;
    // Four bytes at a time (a word with a zero byte stops the loop), then byte by
    // byte, never past the end.
    std::size_t length = 0;
    std::uint32_t seen = 0;
    while (available - length >= 4) {
      std::uint32_t word = 0;
      std::memcpy(&word, first + length, 4);
      if (((word - 0x01010101U) & ~word & 0x80808080U) != 0) {
        break;
      }
      seen |= word;
      length += 4;
    }
    while (length < available && first[length] != 0) {
      seen |= first[length];
      ++length;
    }
    if (length == available) {
      throwStringWithoutZero(bytes.size(), start);
    }
    start = 4 * ((start + length + 4) / 4);
    return {reinterpret_cast<const char*>(first), length, length <= 15 && available >= 15 ? 15 : length,
            (seen & 0x80808080U) != 0};
  }
  // The raw bytes of a string field.
  static std::string_view unpackStringView(ByteSpan bytes, std::size_t& start) {
    const TextField field = unpackTextField(bytes, start);
    return {field.first, field.length};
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
    std::string text(field.first, field.first + field.copyLength);
    finishText(text, field);
    return text;
  }

  // The address straight from its string field, with no copy between.
  explicit OSCPacket(const TextField& field) : address(field.first, field.first + field.copyLength) {
    finishText(address, field);
  }

  std::optional<Bytes> binaryData;
  std::string address;

 private:
  // Every read of outside bytes is checked first: a datagram is untrusted.
  static void requireBytes(ByteSpan bytes, std::size_t start, std::size_t count) {
    if (start > bytes.size() || bytes.size() - start < count) {
      throwPastEnd(bytes.size(), start, count);
    }
  }
  [[noreturn]] static void throwPastEnd(std::size_t size, std::size_t start, std::size_t count);
  [[noreturn]] static void throwStringPastEnd(std::size_t size, std::size_t start);
  [[noreturn]] static void throwStringWithoutZero(std::size_t size, std::size_t start);
  static std::uint32_t readBig32(ByteSpan bytes, std::size_t& start) {
    requireBytes(bytes, start, 4);
    const std::uint8_t* p = bytes.data() + start;
    start += 4;
    return (std::uint32_t{p[0]} << 24U) | (std::uint32_t{p[1]} << 16U) | (std::uint32_t{p[2]} << 8U) | p[3];
  }
  static std::uint64_t readBig64(ByteSpan bytes, std::size_t& start) {
    requireBytes(bytes, start, 8);
    std::size_t at = start;
    const std::uint64_t high = readBig32(bytes, at);
    const std::uint64_t low = readBig32(bytes, at);
    start = at;
    return (high << 32U) | low;
  }

 protected:
  // Values start in a buffer inside the packet, so that a message as a tracker sends
  // it (up to eleven arguments) or a bundle of a dozen elements costs no allocation of
  // its own; a longer list lives on the heap.
  static constexpr std::size_t kInlineValues = 12;

 private:
  // Hands out the inline buffer for the first list that fits, the heap otherwise.
  class InlineFirstMemory : public std::pmr::memory_resource {
   public:
    InlineFirstMemory() = default;
    InlineFirstMemory(const InlineFirstMemory&) = delete;
    InlineFirstMemory& operator=(const InlineFirstMemory&) = delete;
    ~InlineFirstMemory() override = default;

   private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
      if (!inUse_ && bytes <= buffer_.size() && alignment <= alignof(Value)) {
        inUse_ = true;
        return buffer_.data();
      }
      return ::operator new(bytes, std::align_val_t(alignment));
    }
    void do_deallocate(void* pointer, std::size_t bytes, std::size_t alignment) override {
      if (pointer == buffer_.data()) {
        inUse_ = false;
      } else {
        ::operator delete(pointer, bytes, std::align_val_t(alignment));
      }
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    alignas(Value) std::array<std::byte, kInlineValues * sizeof(Value)> buffer_;
    bool inUse_ = false;
  };
  InlineFirstMemory valueMemory_;

 protected:
  std::pmr::vector<Value> values{&valueMemory_};
};

}  // namespace mesarion::osc
