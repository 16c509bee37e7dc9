// An OSC bundle: a time tag and the packets it holds (shared with whoever else holds
// them). One thread at a time builds, decodes or reads a bundle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "osc/OSCPacket.h"

namespace mesarion::osc {

class OSCBundle : public OSCPacket {
 public:
  static constexpr const char* BUNDLE = "#bundle";

  OSCBundle() : OSCBundle(0) {}
  explicit OSCBundle(std::int64_t ts);

  // Decodes one bundle at `start`, its elements until `end`. Null when the first
  // string is not exactly "#bundle" (`start` then stands just after that string).
  static std::shared_ptr<OSCBundle> Unpack(ByteSpan bytes, std::size_t& start, std::int64_t end);

  std::int64_t getTimeStamp() const noexcept { return timestamp; }

  // Keeps packets only; anything else, an empty value included, is ignored.
  void Append(Value value) override;
  bool IsBundle() const override { return true; }
  // The time tag is always written as eight zero bytes, whatever `timestamp` holds.
  void pack() override;

 protected:
  std::int64_t timestamp = 0;
};

}  // namespace mesarion::osc
