#include "tuio/TuioClient.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "osc/Console.h"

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

bool isEmptyValue(const Value& value) {
  if (std::holds_alternative<std::monostate>(value)) {
    return true;
  }
  const auto* packet = std::get_if<PacketPtr>(&value);
  return packet != nullptr && *packet == nullptr;
}

void addToAliveList(std::vector<std::int64_t>& ids, std::int64_t id) {
  if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
    ids.push_back(id);
  }
}

void removeFirst(std::vector<std::int64_t>& ids, std::int64_t id) {
  if (const auto found = std::find(ids.begin(), ids.end(), id); found != ids.end()) {
    ids.erase(found);
  }
}

template <class Registry>
auto findRegistered(std::mutex& sync, const Registry& registry, std::int64_t id) {
  const std::lock_guard lock(sync);
  const auto found = registry.find(id);
  return found != registry.end() ? found->second : typename Registry::mapped_type{};
}

}  // namespace

TuioClient::TuioClient(std::int32_t clientPort, std::string listenAddress)
    : port(clientPort), listenAddress_(std::move(listenAddress)) {
  aliveObjectList.reserve(kInitialCapacity);
  newObjectList.reserve(kInitialCapacity);
  aliveCursorList.reserve(kInitialCapacity);
  newCursorList.reserve(kInitialCapacity);
  frameObjects.reserve(kInitialCapacity);
  frameCursors.reserve(kInitialCapacity);
}

TuioClient::~TuioClient() {
  if (thread.joinable() || connected.load()) {
    disconnect();
  }
}

std::string TuioClient::getListenAddress() const { return listenAddress_; }

void TuioClient::setListenAddress(std::string address) { listenAddress_ = std::move(address); }

void TuioClient::requireNotReceiveThread(const char* operation) const {
  // From inside a listener call the packet lock is already held by this thread.
  if (std::this_thread::get_id() == receiveThreadId_.load()) {
    throw std::logic_error(std::string("TuioClient::") + operation + " called on the receive thread");
  }
}

void TuioClient::connect() {
  requireNotReceiveThread("connect");
  {
    const std::lock_guard lock(messageSync);
    TuioTime::initSession();
    currentTime.reset();
  }
  std::shared_ptr<osc::OSCReceiver> opened;
  try {
    opened = std::make_shared<osc::OSCReceiver>(port.load(), listenAddress_);
    // One socket and one receive thread at a time: a second port is not opened
    // beside a running connection.
    if (thread.joinable()) {
      throw std::runtime_error("already connected on port " + std::to_string(receiver ? receiver->LocalPort() : 0));
    }
    const bool wasConnected = connected.exchange(true);
    std::thread started;
    try {
      started = std::thread([this, opened] { listen(*opened); });
    } catch (...) {
      connected.store(wasConnected);
      throw;
    }
    const std::lock_guard lock(messageSync);
    port.store(opened->LocalPort());
    receiver = std::move(opened);
    thread = std::move(started);
  } catch (const std::exception& error) {
    if (opened) {
      opened->Close();
    }
    osc::writeConsoleLine("failed to connect to port " + std::to_string(port.load()));
    osc::writeConsoleLine(error.what());
  }
}

void TuioClient::disconnect() {
  requireNotReceiveThread("disconnect");
  {
    const std::lock_guard lock(messageSync);
    connected.store(false);
    if (receiver) {
      receiver->Close();
    }
    receiver.reset();
  }
  if (thread.joinable()) {
    thread.join();
  }
  const std::lock_guard lock(messageSync);
  aliveObjectList.clear();
  aliveCursorList.clear();
  {
    const std::lock_guard objects(objectSync);
    objectList.clear();
  }
  {
    const std::lock_guard cursors(cursorSync);
    cursorList.clear();
    freeCursorList.clear();
  }
  frameObjects.clear();
  frameCursors.clear();
}

void TuioClient::listen(osc::OSCReceiver& openReceiver) {
  receiveThreadId_.store(std::this_thread::get_id());
  while (connected.load()) {
    const PacketPtr packet = openReceiver.Receive();
    if (!packet) {
      // A disconnect wakes the wait with an error; that is the end, not a lost packet.
      if (!connected.load()) {
        break;
      }
      packetsDropped_.fetch_add(1, std::memory_order_relaxed);
      osc::writeConsoleLine("null packet");
      continue;
    }
    handlePacket(*packet);
  }
  receiveThreadId_.store(std::thread::id{});
}

void TuioClient::addTuioListener(TuioListener* listener) {
  requireNotReceiveThread("addTuioListener");
  const std::lock_guard lock(messageSync);
  listenerList.push_back(listener);
}

void TuioClient::removeTuioListener(TuioListener* listener) {
  requireNotReceiveThread("removeTuioListener");
  const std::lock_guard lock(messageSync);
  if (const auto found = std::find(listenerList.begin(), listenerList.end(), listener); found != listenerList.end()) {
    listenerList.erase(found);
  }
}

void TuioClient::removeAllTuioListeners() {
  requireNotReceiveThread("removeAllTuioListeners");
  const std::lock_guard lock(messageSync);
  listenerList.clear();
}

std::vector<TuioObject> TuioClient::getTuioObjects() const {
  const std::lock_guard lock(objectSync);
  std::vector<TuioObject> objects;
  objects.reserve(objectList.size());
  for (const auto& [id, object] : objectList) {
    objects.push_back(*object);
  }
  return objects;
}

std::vector<TuioCursor> TuioClient::getTuioCursors() const {
  const std::lock_guard lock(cursorSync);
  std::vector<TuioCursor> cursors;
  cursors.reserve(cursorList.size());
  for (const auto& [id, cursor] : cursorList) {
    cursors.push_back(*cursor);
  }
  return cursors;
}

std::optional<TuioObject> TuioClient::getTuioObject(std::int64_t s_id) const {
  const std::lock_guard lock(objectSync);
  const auto found = objectList.find(s_id);
  return found != objectList.end() ? std::optional<TuioObject>(*found->second) : std::nullopt;
}

std::optional<TuioCursor> TuioClient::getTuioCursor(std::int64_t s_id) const {
  const std::lock_guard lock(cursorSync);
  const auto found = cursorList.find(s_id);
  return found != cursorList.end() ? std::optional<TuioCursor>(*found->second) : std::nullopt;
}

std::int32_t TuioClient::getMaxCursorID() const {
  const std::lock_guard lock(cursorSync);
  return maxCursorID;
}

std::vector<std::int32_t> TuioClient::getFreeCursorIDs() const {
  const std::lock_guard lock(cursorSync);
  std::vector<std::int32_t> ids;
  ids.reserve(freeCursorList.size());
  for (const TuioCursor& cursor : freeCursorList) {
    ids.push_back(cursor.getCursorID());
  }
  return ids;
}

TuioClient::Statistics TuioClient::getStatistics() const {
  return {packetsReceived_.load(std::memory_order_relaxed), packetsDropped_.load(std::memory_order_relaxed),
          lastAcceptedFrame_.load(std::memory_order_relaxed), port.load(), connected.load()};
}

void TuioClient::handlePacket(const OSCPacket& packet) {
  const std::lock_guard lock(messageSync);
  packetsReceived_.fetch_add(1, std::memory_order_relaxed);
  try {
    if (!packet.IsBundle()) {
      const auto* message = dynamic_cast<const OSCMessage*>(&packet);
      if (message == nullptr) {
        throw std::invalid_argument("TUIO packet is neither a message nor a bundle");
      }
      processMessage(*message);
      return;
    }
    for (const Value& element : packet.ValuesView()) {
      const auto* held = std::get_if<PacketPtr>(&element);
      const auto* message = held != nullptr ? dynamic_cast<const OSCMessage*>(held->get()) : nullptr;
      if (message == nullptr) {
        throw std::invalid_argument("TUIO bundle element is not a message");
      }
      processMessage(*message);
    }
  } catch (const std::exception& error) {
    osc::writeConsoleLine(error.what());
  }
}

void TuioClient::processMessage(const OSCMessage& message) {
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
  if (address == kObjectProfile) {
    if (*command == "set") {
      setObject(message, args);
    } else if (*command == "alive") {
      aliveObjects(message, args);
    } else if (*command == "fseq") {
      if (acceptFrame(message, args)) {
        endObjectFrame();
        refreshListeners();
        std::swap(aliveObjectList, newObjectList);
      }
      frameObjects.clear();
    }
  } else if (address == kCursorProfile) {
    if (*command == "set") {
      setCursor(message, args);
    } else if (*command == "alive") {
      aliveCursors(message, args);
    } else if (*command == "fseq") {
      if (acceptFrame(message, args)) {
        endCursorFrame();
        refreshListeners();
        std::swap(aliveCursorList, newCursorList);
      }
      frameCursors.clear();
    }
  }
}

void TuioClient::setObject(const OSCMessage& message, std::span<const Value> args) {
  const std::int64_t si = intArgument(message, args, 1);
  const std::int32_t sym = intArgument(message, args, 2);
  const float xp = floatArgument(message, args, 3);
  const float yp = floatArgument(message, args, 4);
  const float a = floatArgument(message, args, 5);
  const float xs = floatArgument(message, args, 6);
  const float ys = floatArgument(message, args, 7);
  const float rs = floatArgument(message, args, 8);
  const float ma = floatArgument(message, args, 9);
  const float ra = floatArgument(message, args, 10);
  bool registered = false;
  {
    const std::lock_guard lock(objectSync);
    if (const auto found = objectList.find(si); found != objectList.end()) {
      const TuioObject& known = *found->second;
      // A tracker resends entities at rest every frame; those cost nothing.
      if (xp == known.getX() && yp == known.getY() && a == known.getAngle() && xs == known.getXSpeed() &&
          ys == known.getYSpeed() && rs == known.getRotationSpeed() && ma == known.getMotionAccel() &&
          ra == known.getRotationAccel()) {
        return;
      }
      registered = true;
    }
  }
  TuioObject entry(si, sym, xp, yp, a);
  if (registered) {
    entry.update(xp, yp, a, xs, ys, rs, ma, ra);
  }
  frameObjects.emplace_back(std::in_place_type<TuioObject>, std::move(entry));
}

void TuioClient::setCursor(const OSCMessage& message, std::span<const Value> args) {
  const std::int64_t si = intArgument(message, args, 1);
  const float xp = floatArgument(message, args, 2);
  const float yp = floatArgument(message, args, 3);
  const float xs = floatArgument(message, args, 4);
  const float ys = floatArgument(message, args, 5);
  const float ma = floatArgument(message, args, 6);
  std::optional<std::int32_t> registeredID;
  {
    const std::lock_guard lock(cursorSync);
    if (const auto found = cursorList.find(si); found != cursorList.end()) {
      const TuioCursor& known = *found->second;
      if (xp == known.getX() && yp == known.getY() && xs == known.getXSpeed() && ys == known.getYSpeed() &&
          ma == known.getMotionAccel()) {
        return;
      }
      registeredID = known.getCursorID();
    }
  }
  TuioCursor entry(si, registeredID.value_or(-1), xp, yp);
  if (registeredID) {
    entry.update(xp, yp, xs, ys, ma);
  }
  frameCursors.emplace_back(std::in_place_type<TuioCursor>, std::move(entry));
}

void TuioClient::aliveObjects(const OSCMessage& message, std::span<const Value> args) {
  newObjectList.clear();
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::int64_t id = intArgument(message, args, i);
    newObjectList.push_back(id);
    removeFirst(aliveObjectList, id);
  }
  // What is left was alive after the last accepted frame and is missing now.
  const std::lock_guard lock(objectSync);
  for (const std::int64_t id : aliveObjectList) {
    if (const auto found = objectList.find(id); found != objectList.end()) {
      found->second->remove(currentTime);
      frameObjects.emplace_back(std::in_place_type<std::shared_ptr<TuioObject>>, found->second);
    }
  }
}

void TuioClient::aliveCursors(const OSCMessage& message, std::span<const Value> args) {
  newCursorList.clear();
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::int64_t id = intArgument(message, args, i);
    newCursorList.push_back(id);
    removeFirst(aliveCursorList, id);
  }
  const std::lock_guard lock(cursorSync);
  for (const std::int64_t id : aliveCursorList) {
    if (const auto found = cursorList.find(id); found != cursorList.end()) {
      found->second->remove(currentTime);
      frameCursors.emplace_back(std::in_place_type<std::shared_ptr<TuioCursor>>, found->second);
    }
  }
}

bool TuioClient::acceptFrame(const OSCMessage& message, std::span<const Value> args) {
  const std::int32_t f = intArgument(message, args, 1);
  if (f >= 1) {
    if (f > currentFrame) {
      currentTime = TuioTime::getSessionTime();
    }
    if (f < currentFrame && static_cast<std::int64_t>(currentFrame) - f <= kLateFrameWindow) {
      return false;
    }
    currentFrame = f;
  } else {
    // Unnumbered frames are never late; their time stamp is renewed now and then.
    const TuioTime now = TuioTime::getSessionTime();
    if (now.getTotalMilliseconds() - currentTime.getTotalMilliseconds() > kFrameTimeRenewMilliseconds) {
      currentTime = now;
    }
  }
  lastAcceptedFrame_.store(f, std::memory_order_relaxed);
  return true;
}

void TuioClient::refreshListeners() {
  forEachListener([this](TuioListener& listener) { listener.refresh(TuioTime(currentTime)); });
}

void TuioClient::endObjectFrame() {
  for (ObjectEntry& pending : frameObjects) {
    if (auto* marked = std::get_if<std::shared_ptr<TuioObject>>(&pending)) {
      const std::shared_ptr<TuioObject> removed = *marked;
      const std::int64_t id = removed->getSessionID();
      // An id named twice in the alive list queues the entity twice; it leaves once.
      if (findRegistered(objectSync, objectList, id) != removed) {
        continue;
      }
      {
        const std::lock_guard lock(objectSync);
        removed->remove(currentTime);
      }
      forEachListener([&](TuioListener& listener) { listener.removeTuioObject(*removed); });
      const std::lock_guard lock(objectSync);
      objectList.erase(id);
      continue;
    }
    const TuioObject& entry = std::get<TuioObject>(pending);
    const std::int64_t id = entry.getSessionID();
    if (entry.getTuioState() == TuioContainer::TUIO_ADDED) {
      std::shared_ptr<TuioObject> added;
      {
        const std::lock_guard lock(objectSync);
        if (objectList.contains(id)) {
          continue;
        }
        // A new object starts at rest: the entry's motion is not carried over.
        added = std::make_shared<TuioObject>(currentTime, id, entry.getSymbolID(), entry.getX(), entry.getY(),
                                             entry.getAngle());
        objectList.emplace(id, added);
      }
      // A set for an id that this frame's alive list does not name still adds the
      // entity; it joins the list, so the next alive that leaves it out removes it.
      // Otherwise every such stray set would stay registered for ever.
      addToAliveList(newObjectList, id);
      forEachListener([&](TuioListener& listener) { listener.addTuioObject(*added); });
      continue;
    }
    const std::shared_ptr<TuioObject> known = findRegistered(objectSync, objectList, id);
    if (!known) {
      continue;
    }
    {
      const std::lock_guard lock(objectSync);
      // A position that changed with a zero speed: the tracker sent no motion, so it
      // is derived from the path.
      if ((entry.getX() != known->getX() && entry.getXSpeed() == 0) ||
          (entry.getY() != known->getY() && entry.getYSpeed() == 0)) {
        known->update(currentTime, entry.getX(), entry.getY(), entry.getAngle());
      } else {
        known->update(currentTime, entry.getX(), entry.getY(), entry.getAngle(), entry.getXSpeed(),
                      entry.getYSpeed(), entry.getRotationSpeed(), entry.getMotionAccel(), entry.getRotationAccel());
      }
    }
    forEachListener([&](TuioListener& listener) { listener.updateTuioObject(*known); });
  }
}

void TuioClient::endCursorFrame() {
  for (CursorEntry& pending : frameCursors) {
    if (auto* marked = std::get_if<std::shared_ptr<TuioCursor>>(&pending)) {
      const std::shared_ptr<TuioCursor> removed = *marked;
      const std::int64_t id = removed->getSessionID();
      // Leaving twice would free its cursor id twice, and two cursors could share it.
      if (findRegistered(cursorSync, cursorList, id) != removed) {
        continue;
      }
      {
        const std::lock_guard lock(cursorSync);
        removed->remove(currentTime);
      }
      forEachListener([&](TuioListener& listener) { listener.removeTuioCursor(*removed); });
      const std::lock_guard lock(cursorSync);
      cursorList.erase(id);
      releaseCursorID(*removed);
      continue;
    }
    const TuioCursor& entry = std::get<TuioCursor>(pending);
    const std::int64_t id = entry.getSessionID();
    if (entry.getTuioState() == TuioContainer::TUIO_ADDED) {
      std::shared_ptr<TuioCursor> added;
      {
        const std::lock_guard lock(cursorSync);
        if (cursorList.contains(id)) {
          continue;
        }
        const std::int32_t cursorID = assignCursorID(entry);
        added = std::make_shared<TuioCursor>(currentTime, id, cursorID, entry.getX(), entry.getY());
        cursorList.emplace(id, added);
      }
      // A set for an id that this frame's alive list does not name still adds the
      // entity; it joins the list, so the next alive that leaves it out removes it.
      // Otherwise every such stray set would stay registered for ever.
      addToAliveList(newCursorList, id);
      forEachListener([&](TuioListener& listener) { listener.addTuioCursor(*added); });
      continue;
    }
    const std::shared_ptr<TuioCursor> known = findRegistered(cursorSync, cursorList, id);
    if (!known) {
      continue;
    }
    {
      const std::lock_guard lock(cursorSync);
      if ((entry.getX() != known->getX() && entry.getXSpeed() == 0) ||
          (entry.getY() != known->getY() && entry.getYSpeed() == 0)) {
        known->update(currentTime, entry.getX(), entry.getY());
      } else {
        known->update(currentTime, entry.getX(), entry.getY(), entry.getXSpeed(), entry.getYSpeed(),
                      entry.getMotionAccel());
      }
    }
    forEachListener([&](TuioListener& listener) { listener.updateTuioCursor(*known); });
  }
}

// Under cursorSync. While ids below the highest in use are free, a new cursor takes
// the id of the freed cursor last seen nearest to it (the earlier one on a tie).
std::int32_t TuioClient::assignCursorID(const TuioCursor& entry) {
  auto cursorID = static_cast<std::int32_t>(cursorList.size());
  if (cursorID <= maxCursorID && !freeCursorList.empty()) {
    auto closest = freeCursorList.begin();
    float closestDistance = closest->getDistance(entry);
    for (auto free = std::next(closest); free != freeCursorList.end(); ++free) {
      const float distance = free->getDistance(entry);
      if (distance < closestDistance) {
        closest = free;
        closestDistance = distance;
      }
    }
    cursorID = closest->getCursorID();
    freeCursorList.erase(closest);
  } else {
    maxCursorID = cursorID;
  }
  return cursorID;
}

// Under cursorSync, after the removed cursor has left the registry.
void TuioClient::releaseCursorID(const TuioCursor& removed) {
  if (removed.getCursorID() == maxCursorID) {
    maxCursorID = -1;
    if (cursorList.empty()) {
      freeCursorList.clear();
      return;
    }
    for (const auto& [id, cursor] : cursorList) {
      maxCursorID = std::max(maxCursorID, cursor->getCursorID());
    }
    std::vector<TuioCursor> stillFree;
    for (const TuioCursor& free : freeCursorList) {
      if (free.getCursorID() < maxCursorID) {
        stillFree.push_back(free);
      }
    }
    freeCursorList = std::move(stillFree);
  } else if (removed.getCursorID() < maxCursorID) {
    freeCursorList.push_back(removed);
  }
}

}  // namespace mesarion::tuio
