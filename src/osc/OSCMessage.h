// An OSC message: an address, its type tags and its arguments. Owns its values.
// One thread at a time builds, decodes or reads a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "osc/OSCPacket.h"

namespace mesarion::osc {

class OSCMessage : public OSCPacket {
  // Only the decoder makes messages straight from the fields of a datagram.
  struct DecodeKey {
    explicit DecodeKey() = default;
  };

 public:
  static constexpr char INTEGER = 'i';
  static constexpr char FLOAT = 'f';
  static constexpr char LONG = 'h';
  static constexpr char DOUBLE = 'd';
  static constexpr char STRING = 's';
  static constexpr char SYMBOL = 'S';
  // Kinds the decoder steps over by their sizes, keeping no value.
  static constexpr char BLOB = 'b';
  static constexpr char TIME_TAG = 't';
  static constexpr char CHARACTER = 'c';
  static constexpr char COLOUR = 'r';
  static constexpr char MIDI = 'm';
  static constexpr char TRUE_VALUE = 'T';
  static constexpr char FALSE_VALUE = 'F';
  static constexpr char NIL = 'N';
  static constexpr char INFINITUM = 'I';
  static constexpr char ARRAY_BEGIN = '[';
  static constexpr char ARRAY_END = ']';

  explicit OSCMessage(std::string messageAddress);
  OSCMessage(std::string messageAddress, Value value);
  // The decoder's: address and type tags built in place from their string fields.
  OSCMessage(DecodeKey /*key*/, const TextField& addressField, const TextField& tagField)
      : OSCPacket(addressField), typeTag(copyOf(tagField)) {
    finishText(typeTag, tagField);
  }

  // Decodes one message at `start` and moves `start` past it. Reads past the end of
  // the bytes throw std::out_of_range, and so does a blob of negative size. The
  // stepped-over kinds above take their bytes silently and give no value; an unknown
  // tag writes "unknown tag: " and the tag to the console and consumes nothing.
  static std::shared_ptr<OSCMessage> Unpack(ByteSpan bytes, std::size_t& start);

  // An argument kind adds its tag; an empty value or a packet is kept with no tag
  // and is never encoded.
  void Append(Value value) override;
  bool IsBundle() const override { return false; }
  void pack() override;

  // "," and one tag per typed argument appended so far.
  const std::string& TypeTag() const noexcept { return typeTag; }

 protected:
  void AppendTag(char type) { typeTag.push_back(type); }

  std::string typeTag = ",";

 private:
  // Decodes the arguments that the tags name, from just after the tag string;
  // returns the position after the last one, and tells whether a symbol was read.
  static std::size_t unpackArguments(ByteSpan bytes, const TextField& tags, ValueList& list, bool& symbols);
  // The steps of one argument, each from `at` to the position after it: a text (a
  // string or a symbol), any other kind kept (a 64-bit integer or a double) or passed
  // over, and a kind passed over without a value.
  static std::size_t unpackText(ByteSpan bytes, std::size_t at, ValueList::Filler& values);
  static std::size_t unpackOther(ByteSpan bytes, char tag, std::size_t at, ValueList::Filler& values);
  static std::size_t pastUnkept(ByteSpan bytes, char tag, std::size_t at);
  // The position past the blob at `at`: its size, its bytes and their padding.
  static std::size_t pastBlob(ByteSpan bytes, std::size_t at);
  [[noreturn]] static void throwNegativeBlobSize(std::size_t at, std::int32_t size);
};

}  // namespace mesarion::osc
