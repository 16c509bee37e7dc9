// Messages to a sender's frame: each TUIO message finds the sender it belongs to, and
// its `set`, `alive` and `fseq` build that sender's frame; an accepted `fseq` hands the
// frame on to the figures. Every value is checked here, before anything is recorded.
#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "tuio/TuioClient.h"

namespace mesarion::tuio {

namespace {

using osc::OSCMessage;
using osc::OSCPacket;
using osc::PacketPtr;
using osc::Value;

constexpr std::string_view kObjectProfile = "/tuio/2Dobj";
constexpr std::string_view kCursorProfile = "/tuio/2Dcur";

std::string argumentName(const OSCMessage& message, std::size_t index) {
  return message.Address() + ": argument " + std::to_string(index);
}

const Value& argument(const OSCMessage& message, std::span<const Value> args, std::size_t index) {
  if (index >= args.size()) {
    throw std::out_of_range(argumentName(message, index) + " is missing");
  }
  return args[index];
}

std::int32_t intArgument(const OSCMessage& message, std::span<const Value> args, std::size_t index) {
  if (const auto* value = std::get_if<std::int32_t>(&argument(message, args, index))) {
    return *value;
  }
  throw std::invalid_argument(argumentName(message, index) + " is not a 32-bit integer");
}

float floatArgument(const OSCMessage& message, std::span<const Value> args, std::size_t index) {
  if (const auto* value = std::get_if<float>(&argument(message, args, index))) {
    return *value;
  }
  throw std::invalid_argument(argumentName(message, index) + " is not a 32-bit float");
}

// A float that must lie within [low, high]; a value that is not a number lies nowhere.
float boundedArgument(const OSCMessage& message, std::span<const Value> args, std::size_t index, float low, float high,
                      const char* what) {
  const float value = floatArgument(message, args, index);
  if (!(value >= low && value <= high)) {
    throw std::invalid_argument(argumentName(message, index) + " is not " + what + " (" + std::to_string(value) + ")");
  }
  return value;
}

float positionArgument(const OSCMessage& message, std::span<const Value> args, std::size_t index) {
  return boundedArgument(message, args, index, TuioClient::kMinPosition, TuioClient::kMaxPosition,
                         "a position on the surface");
}

float motionArgument(const OSCMessage& message, std::span<const Value> args, std::size_t index) {
  return boundedArgument(message, args, index, -TuioClient::kMaxMotion, TuioClient::kMaxMotion,
                         "a finite angle, speed or acceleration");
}

bool isEmptyValue(const Value& value) {
  if (std::holds_alternative<std::monostate>(value)) {
    return true;
  }
  const auto* packet = std::get_if<PacketPtr>(&value);
  return packet != nullptr && *packet == nullptr;
}

// The longest source name kept: enough for "name:instance@address".
constexpr std::size_t kMaxSourceName = 64;

// Where sender `base` puts a session id it sent. The first sender keeps its ids as
// they came, widened with their sign; every later one gets a range of its own above
// them, so that two trackers that both number from 1 never share an entity.
std::int64_t clientID(std::int64_t base, std::int32_t sent) {
  return base == 0 ? sent : base + static_cast<std::int64_t>(static_cast<std::uint32_t>(sent));
}

bool sameFloats(std::initializer_list<std::pair<float, float>> pairs) {
  for (const auto& [sent, known] : pairs) {
    if (!(sent == known)) {
      return false;
    }
  }
  return true;
}

}  // namespace

void TuioClient::handleMessage(const OSCMessage& message, PacketContext& context) {
  const std::span<const Value> args = message.ValuesView();
  // The command is read before the address is looked at.
  if (args.empty()) {
    throw std::out_of_range(message.Address() + ": message has no arguments");
  }
  if (isEmptyValue(args[0])) {
    return;
  }
  const auto* command = std::get_if<std::string>(&args[0]);
  if (command == nullptr) {
    throw std::invalid_argument(argumentName(message, 0) + " is not a text");
  }
  const std::string& address = message.Address();
  const bool objects = address == kObjectProfile;
  if (!objects && address != kCursorProfile) {
    return;
  }
  if (*command == "source") {
    nameSender(message, args, context);
    return;
  }
  if (*command != "set" && *command != "alive" && *command != "fseq") {
    return;
  }
  Sender* sender = senderFor(context);
  if (sender == nullptr) {
    return;
  }
  if (*command == "set") {
    const TableOrientation& orientation = context.table ? orientation_ : kAsSent;
    objects ? setObject(*sender, message, args, orientation) : setCursor(*sender, message, args, orientation);
  } else if (*command == "alive") {
    objects ? readAlive(*sender, sender->objects, message, args) : readAlive(*sender, sender->cursors, message, args);
  } else {
    const bool accepted = acceptFrame(*sender, message, args);
    if (accepted) {
      objects ? endFrame<TuioObject>(*sender) : endFrame<TuioCursor>(*sender);
      refreshListeners(sender->currentTime);
    }
    objects ? sender->objects.clearFrame() : sender->cursors.clearFrame();
    const std::lock_guard frameLock(frameStateSync);
    currentFrame = sender->currentFrame;
    currentTime = sender->currentTime;
  }
}

// Without a `source` message a packet belongs to the sender last heard from its
// address, so a tracker that names itself only now and then stays one sender.
TuioClient::Sender* TuioClient::senderFor(PacketContext& context) {
  if (context.sender != nullptr || context.refused) {
    return context.sender;
  }
  Sender* latest = nullptr;
  for (const auto& sender : senders_) {
    if (sender->peer == context.from && (latest == nullptr || sender->lastHeard > latest->lastHeard)) {
      latest = sender.get();
    }
  }
  context.sender = latest != nullptr ? latest : addSender(context.from, {});
  if (context.sender == nullptr) {
    context.refused = true;
    packetsRefused_.fetch_add(1, std::memory_order_relaxed);
    return nullptr;
  }
  context.sender->lastHeard = context.receivedAt;
  return context.sender;
}

TuioClient::Sender* TuioClient::findSender(const osc::Endpoint& peer, std::string_view source) {
  for (const auto& sender : senders_) {
    if (sender->peer == peer && sender->source == source) {
      return sender.get();
    }
  }
  return nullptr;
}

TuioClient::Sender* TuioClient::addSender(const osc::Endpoint& peer, std::string_view source) {
  if (senders_.size() >= kMaxSenders) {
    return nullptr;
  }
  auto sender = std::make_unique<Sender>();
  sender->peer = peer;
  sender->source = std::string(source);
  // Numbers are never reused while the process runs; the wrap only keeps the
  // arithmetic defined.
  sender->idBase = nextSenderNumber_ << 32U;
  nextSenderNumber_ = nextSenderNumber_ >= (std::int64_t{1} << 30) ? 1 : nextSenderNumber_ + 1;
  sender->objects.registered.reserve(kInitialCapacity);
  sender->objects.entries.reserve(kInitialCapacity);
  sender->objects.alive.reserve(kInitialCapacity);
  sender->cursors.registered.reserve(kInitialCapacity);
  sender->cursors.entries.reserve(kInitialCapacity);
  sender->cursors.alive.reserve(kInitialCapacity);
  senders_.push_back(std::move(sender));
  senderCount_.store(senders_.size(), std::memory_order_relaxed);
  return senders_.back().get();
}

void TuioClient::nameSender(const OSCMessage& message, std::span<const Value> args, PacketContext& context) {
  const auto* name = std::get_if<std::string>(&argument(message, args, 1));
  if (name == nullptr) {
    throw std::invalid_argument(argumentName(message, 1) + " is not a text");
  }
  const std::string_view source = std::string_view(*name).substr(0, kMaxSourceName);
  Sender* sender = findSender(context.from, source);
  if (sender == nullptr) {
    sender = addSender(context.from, source);
  }
  context.sender = sender;
  context.refused = sender == nullptr;
  if (sender == nullptr) {
    packetsRefused_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  sender->lastHeard = context.receivedAt;
}

void TuioClient::dropSilentSenders(Clock::time_point now) {
  const std::lock_guard lock(messageSync);
  const auto timeout = getSilentSenderTimeout();
  for (std::size_t i = 0; i < senders_.size();) {
    Sender& sender = *senders_[i];
    if (now - sender.lastHeard < timeout) {
      ++i;
      continue;
    }
    if (!sender.objects.registered.empty() || !sender.cursors.registered.empty()) {
      sender.currentTime = TuioTime::getSessionTime();
      while (!sender.objects.registered.empty()) {
        remove<TuioObject>(sender, sender.objects.registered.front());
      }
      while (!sender.cursors.registered.empty()) {
        remove<TuioCursor>(sender, sender.cursors.registered.front());
      }
      refreshListeners(sender.currentTime);
    }
    senders_.erase(senders_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  senderCount_.store(senders_.size(), std::memory_order_relaxed);
  releaseAfterFlood();
}

void TuioClient::setObject(Sender& sender, const OSCMessage& message, std::span<const Value> args,
                           const TableOrientation& orientation) {
  const std::int64_t si = clientID(sender.idBase, intArgument(message, args, 1));
  const std::int32_t sym = intArgument(message, args, 2);
  // Every value is read and checked before anything is recorded: a `set` with one bad
  // value is refused whole, like one with a wrong kind.
  const TablePoint position =
      orientation.point({positionArgument(message, args, 3), positionArgument(message, args, 4)});
  const float xp = position.x;
  const float yp = position.y;
  const float a = orientation.angle(motionArgument(message, args, 5));
  const TablePoint speed = orientation.direction({motionArgument(message, args, 6), motionArgument(message, args, 7)});
  const float xs = speed.x;
  const float ys = speed.y;
  const float rs = orientation.rotationSpeed(motionArgument(message, args, 8));
  const float ma = motionArgument(message, args, 9);
  const float ra = motionArgument(message, args, 10);
  bool registered = false;
  {
    const std::lock_guard lock(objectSync);
    if (const auto found = objectList.find(si); found != objectList.end()) {
      const TuioObject& known = *found->second;
      // A tracker resends entities at rest every frame; those cost nothing.
      if (sym == known.getSymbolID() && sameFloats({{xp, known.getX()},
                                                    {yp, known.getY()},
                                                    {a, known.getAngle()},
                                                    {xs, known.getXSpeed()},
                                                    {ys, known.getYSpeed()},
                                                    {rs, known.getRotationSpeed()},
                                                    {ma, known.getMotionAccel()},
                                                    {ra, known.getRotationAccel()}})) {
        return;
      }
      registered = true;
    }
  }
  if (sender.objects.entries.size() >= kMaxFrameEntries) {
    entitiesDropped_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  TuioObject entry(si, sym, xp, yp, a);
  if (registered) {
    entry.update(xp, yp, a, xs, ys, rs, ma, ra);
  }
  sender.objects.entries.push_back(std::move(entry));
}

void TuioClient::setCursor(Sender& sender, const OSCMessage& message, std::span<const Value> args,
                           const TableOrientation& orientation) {
  const std::int64_t si = clientID(sender.idBase, intArgument(message, args, 1));
  const TablePoint position =
      orientation.point({positionArgument(message, args, 2), positionArgument(message, args, 3)});
  const float xp = position.x;
  const float yp = position.y;
  const TablePoint speed = orientation.direction({motionArgument(message, args, 4), motionArgument(message, args, 5)});
  const float xs = speed.x;
  const float ys = speed.y;
  const float ma = motionArgument(message, args, 6);
  std::optional<std::int32_t> registeredID;
  {
    const std::lock_guard lock(cursorSync);
    if (const auto found = cursorList.find(si); found != cursorList.end()) {
      const TuioCursor& known = *found->second;
      if (sameFloats({{xp, known.getX()},
                      {yp, known.getY()},
                      {xs, known.getXSpeed()},
                      {ys, known.getYSpeed()},
                      {ma, known.getMotionAccel()}})) {
        return;
      }
      registeredID = known.getCursorID();
    }
  }
  if (sender.cursors.entries.size() >= kMaxFrameEntries) {
    entitiesDropped_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  TuioCursor entry(si, registeredID.value_or(-1), xp, yp);
  if (registeredID) {
    entry.update(xp, yp, xs, ys, ma);
  }
  sender.cursors.entries.push_back(std::move(entry));
}

// The ids are all read before anything changes: an alive with a bad id is no alive.
template <class Entity>
void TuioClient::readAlive(Sender& sender, Profile<Entity>& profile, const OSCMessage& message,
                           std::span<const Value> args) {
  idScratch_.clear();
  for (std::size_t i = 1; i < args.size(); ++i) {
    idScratch_.push_back(clientID(sender.idBase, intArgument(message, args, i)));
  }
  std::sort(idScratch_.begin(), idScratch_.end());
  std::swap(profile.alive, idScratch_);
  profile.aliveAt = profile.entries.size();
}

bool TuioClient::acceptFrame(Sender& sender, const OSCMessage& message, std::span<const Value> args) {
  const std::int32_t f = intArgument(message, args, 1);
  if (f >= 1) {
    if (f > sender.currentFrame) {
      sender.currentTime = TuioTime::getSessionTime();
    }
    if (f < sender.currentFrame && static_cast<std::int64_t>(sender.currentFrame) - f <= kLateFrameWindow) {
      return false;
    }
    sender.currentFrame = f;
  } else {
    // Unnumbered frames are never late; their time stamp is renewed now and then.
    const TuioTime now = TuioTime::getSessionTime();
    if (now.getTotalMilliseconds() - sender.currentTime.getTotalMilliseconds() > kFrameTimeRenewMilliseconds) {
      sender.currentTime = now;
    }
  }
  lastAcceptedFrame_.store(f, std::memory_order_relaxed);
  return true;
}

}  // namespace mesarion::tuio
