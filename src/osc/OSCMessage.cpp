#include "osc/OSCMessage.h"

#include <array>
#include <bit>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "osc/Console.h"
#include "osc/RecyclingAllocator.h"

namespace mesarion::osc {

namespace {

// The tag of each kind of Value, by its index; the decoder only makes argument kinds.
constexpr std::array<char, std::variant_size_v<Value>> kTagOf = {'\0', 'i', 'h', 'f', 'd', 's', '\0'};

}  // namespace

OSCMessage::OSCMessage(std::string messageAddress) : OSCPacket(std::move(messageAddress)) {}

OSCMessage::OSCMessage(std::string messageAddress, Value value) : OSCPacket(std::move(messageAddress)) {
  Append(std::move(value));
}

std::shared_ptr<OSCMessage> OSCMessage::Unpack(ByteSpan bytes, std::size_t& start) {
  const TextField addressField = textFieldAt(bytes, start);
  const TextField tagField = textFieldAt(bytes, addressField.next);
  // The type tags start as the tag string itself, which is what Append would have
  // written unless it holds a symbol, a kind that gives no value or extra commas.
  auto message =
      std::allocate_shared<OSCMessage>(RecyclingAllocator<OSCMessage>{}, DecodeKey{}, addressField, tagField);
  bool symbols = false;
  const std::size_t end = unpackArguments(bytes, tagField, message->values, symbols);
  const std::string_view tags(tagField.first, tagField.length);
  const ValueList& values = message->values;
  if (tags.empty() || tags.front() != ',' || tags.size() != values.size() + 1 || symbols) {
    // The tags of what was appended, as Append writes them: a symbol shows as "s",
    // and kinds that give no value and extra commas do not show.
    std::string& typeTag = message->typeTag;
    typeTag.assign(1, ',');
    for (const Value& value : values) {
      typeTag.push_back(kTagOf[value.index()]);
    }
  }
  start = end;
  return message;
}

std::size_t OSCMessage::unpackArguments(ByteSpan bytes, const TextField& tags, ValueList& list, bool& symbols) {
  // Each step does what Append does for its kind, less the kind test. The position
  // stays a plain local, handed to each step and back by value, never by reference,
  // so that it lives in a register.
  std::size_t at = tags.next;
  bool symbol = false;
  ValueList::Filler values(list, tags.length);
  const char* const tagsEnd = tags.first + tags.length;
  for (const char* tag = tags.first; tag != tagsEnd; ++tag) {
    // The tracker's floats and integers first, tested directly: cheaper than a jump
    // through a table for every argument.
    if (*tag == FLOAT) {
      values.emplace(std::in_place_type<float>, std::bit_cast<float>(big32At(bytes, at)));
      at += 4;
    } else if (*tag == INTEGER) {
      values.emplace(std::in_place_type<std::int32_t>, static_cast<std::int32_t>(big32At(bytes, at)));
      at += 4;
    } else if (*tag == STRING || *tag == SYMBOL) {
      symbol = symbol || *tag == SYMBOL;
      at = unpackText(bytes, at, values);
    } else {
      at = unpackOther(bytes, *tag, at, values);
    }
  }
  symbols = symbol;
  return at;
}

// Built in place: moving a short string costs a library call to copy it. The short
// copy's length is spelt as a constant, as in copyOf.
inline std::size_t OSCMessage::unpackText(ByteSpan bytes, std::size_t at, ValueList::Filler& values) {
  const TextField field = textFieldAt(bytes, at);
  Value& text = field.copyLength == kShortCopy
                    ? values.emplace(std::in_place_type<std::string>, field.first, kShortCopy)
                    : values.emplace(std::in_place_type<std::string>, field.first, field.copyLength);
  finishText(std::get<std::string>(text), field);
  return field.next;
}

inline std::size_t OSCMessage::unpackOther(ByteSpan bytes, char tag, std::size_t at, ValueList::Filler& values) {
  switch (tag) {
    case ',': return at;
    case LONG:
      values.emplace(std::in_place_type<std::int64_t>, static_cast<std::int64_t>(big64At(bytes, at)));
      return at + 8;
    case DOUBLE: values.emplace(std::in_place_type<double>, std::bit_cast<double>(big64At(bytes, at))); return at + 8;
    default: return pastUnkept(bytes, tag, at);
  }
}

std::size_t OSCMessage::pastUnkept(ByteSpan bytes, char tag, std::size_t at) {
  switch (tag) {
    case BLOB: return pastBlob(bytes, at);
    case TIME_TAG: return pastField(bytes, at, 8);
    case CHARACTER:
    case COLOUR:
    case MIDI: return pastField(bytes, at, 4);
    // Well-formed and deliberately not kept, so no console line: a peer that sends
    // them sends them in every datagram.
    case TRUE_VALUE:
    case FALSE_VALUE:
    case NIL:
    case INFINITUM:
    case ARRAY_BEGIN:
    case ARRAY_END: return at;
    default: {
      const char shown = static_cast<unsigned char>(tag) > 127 ? '?' : tag;
      writeConsoleLine(std::string("unknown tag: ") + shown);
      return at;
    }
  }
}

std::size_t OSCMessage::pastBlob(ByteSpan bytes, std::size_t at) {
  const auto size = static_cast<std::int32_t>(big32At(bytes, at));
  if (size < 0) {
    throwNegativeBlobSize(at, size);
  }
  // As with a text, the padding of a blob that ends the bytes may be missing.
  const std::size_t data = pastField(bytes, at + 4, static_cast<std::size_t>(size));
  return 4 * ((data + 3) / 4);
}

void OSCMessage::throwNegativeBlobSize(std::size_t at, std::int32_t size) {
  throw std::out_of_range("OSC blob at position " + std::to_string(at) + " declares a negative size " +
                          std::to_string(size));
}

void OSCMessage::Append(Value value) {
  if (std::holds_alternative<std::int32_t>(value)) {
    AppendTag(INTEGER);
  } else if (std::holds_alternative<std::int64_t>(value)) {
    AppendTag(LONG);
  } else if (std::holds_alternative<float>(value)) {
    AppendTag(FLOAT);
  } else if (std::holds_alternative<double>(value)) {
    AppendTag(DOUBLE);
  } else if (std::holds_alternative<std::string>(value)) {
    AppendTag(STRING);
  }
  values.push_back(std::move(value));
}

void OSCMessage::pack() {
  // Sized first, so that the bytes are written in one pass into zeros that already
  // hold every padding byte.
  std::size_t size = fieldLength(asciiLength(address)) + fieldLength(asciiLength(typeTag));
  for (const Value& value : values) {
    switch (value.index()) {
      case 1:
      case 3: size += 4; break;
      case 2:
      case 4: size += 8; break;
      case 5: size += fieldLength(asciiLength(*std::get_if<std::string>(&value))); break;
      default: break;  // an empty value or a packet is never encoded
    }
  }
  Bytes& data = freshBinaryData();
  data.resize(size);
  std::uint8_t* const begin = data.data();
  std::uint8_t* out = begin;
  const auto field = [&](std::string_view text) {
    std::uint8_t* const start = out;
    out = writeAscii(out, text);
    out = start + fieldLength(static_cast<std::size_t>(out - start));
  };
  field(address);
  field(typeTag);
  for (const Value& value : values) {
    if (const auto* f = std::get_if<float>(&value)) {
      out = writeBig32(out, std::bit_cast<std::uint32_t>(*f));
    } else if (const auto* i = std::get_if<std::int32_t>(&value)) {
      out = writeBig32(out, static_cast<std::uint32_t>(*i));
    } else if (const auto* h = std::get_if<std::int64_t>(&value)) {
      out = writeBig64(out, static_cast<std::uint64_t>(*h));
    } else if (const auto* d = std::get_if<double>(&value)) {
      out = writeBig64(out, std::bit_cast<std::uint64_t>(*d));
    } else if (const auto* s = std::get_if<std::string>(&value)) {
      field(*s);
    }
  }
}

}  // namespace mesarion::osc
