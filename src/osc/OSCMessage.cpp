#include "osc/OSCMessage.h"

#include <array>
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
  std::size_t position = start;
  const TextField addressField = unpackTextField(bytes, position);
  const TextField tagField = unpackTextField(bytes, position);
  // The type tags start as the tag string itself, which is what Append would have
  // written unless it holds a symbol, an unknown tag or extra commas (fixed below).
  auto message = std::allocate_shared<OSCMessage>(RecyclingAllocator<OSCMessage>{}, DecodeKey{}, addressField, tagField);
  const std::string_view tags(tagField.first, tagField.length);
  auto& values = message->values;
  values.reserve(tags.size());
  for (const char tag : tags) {
    // The tracker's floats and integers first, tested directly: cheaper than a jump
    // through a table for every argument.
    if (tag == FLOAT) {
      values.emplace_back(std::in_place_type<float>, unpackFloat(bytes, position));
      continue;
    }
    if (tag == INTEGER) {
      values.emplace_back(std::in_place_type<std::int32_t>, unpackInt(bytes, position));
      continue;
    }
    switch (tag) {
      case ',':
        break;
      case LONG:
        values.emplace_back(std::in_place_type<std::int64_t>, unpackLong(bytes, position));
        break;
      case DOUBLE:
        values.emplace_back(std::in_place_type<double>, unpackDouble(bytes, position));
        break;
      case STRING:
      case SYMBOL: {
        // Built in place: moving a short string costs a library call to copy it.
        const TextField field = unpackTextField(bytes, position);
        finishText(std::get<std::string>(
                       values.emplace_back(std::in_place_type<std::string>, field.first, field.first + field.copyLength)),
                   field);
        break;
      }
      default: {
        const char shown = static_cast<unsigned char>(tag) > 127 ? '?' : tag;
        writeConsoleLine(std::string("unknown tag: ") + shown);
        break;
      }
    }
  }
  // Otherwise the tags of what was appended, as Append writes them: a symbol shows as
  // "s", and unknown tags and extra commas do not show.
  const std::size_t count = values.size();
  if (tags.empty() || tags.front() != ',' || tags.size() != count + 1 || tags.find(SYMBOL) != std::string_view::npos) {
    std::string& typeTag = message->typeTag;
    typeTag.assign(1, ',');
    for (const Value& value : values) {
      typeTag.push_back(kTagOf[value.index()]);
    }
  }
  start = position;
  return message;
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
  Bytes& data = freshBinaryData();
  packString(data, address);
  padNull(data);
  packString(data, typeTag);
  padNull(data);
  for (const Value& value : values) {
    if (const auto* i = std::get_if<std::int32_t>(&value)) {
      addBytes(data, packInt(*i));
    } else if (const auto* h = std::get_if<std::int64_t>(&value)) {
      addBytes(data, packLong(*h));
    } else if (const auto* f = std::get_if<float>(&value)) {
      addBytes(data, packFloat(*f));
    } else if (const auto* d = std::get_if<double>(&value)) {
      addBytes(data, packDouble(*d));
    } else if (const auto* s = std::get_if<std::string>(&value)) {
      packString(data, *s);
      padNull(data);
    }
  }
}

}  // namespace mesarion::osc
