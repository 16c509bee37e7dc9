#include "tuio/TuioClient.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>

#include "osc/Console.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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

template <class Registry>
auto findRegistered(std::mutex& sync, const Registry& registry, std::int64_t id) {
  const std::lock_guard lock(sync);
  const auto found = registry.find(id);
  return found != registry.end() ? found->second : typename Registry::mapped_type{};
}

// The two kinds of entity in the frame code written once for both.
void tellAdded(TuioListener& listener, const TuioObject& tobj) { listener.addTuioObject(tobj); }
void tellAdded(TuioListener& listener, const TuioCursor& tcur) { listener.addTuioCursor(tcur); }
void tellUpdated(TuioListener& listener, const TuioObject& tobj) { listener.updateTuioObject(tobj); }
void tellUpdated(TuioListener& listener, const TuioCursor& tcur) { listener.updateTuioCursor(tcur); }
void tellRemoved(TuioListener& listener, const TuioObject& tobj) { listener.removeTuioObject(tobj); }
void tellRemoved(TuioListener& listener, const TuioCursor& tcur) { listener.removeTuioCursor(tcur); }

// A position that changed with a zero speed: the tracker sent no motion, so it is
// derived from the path. Not over no time at all, though (two frames of a sender
// within one millisecond): that motion would be infinite or not a number, so the
// position is taken with the motion as sent.
bool motionFromPath(const TuioContainer& known, const TuioContainer& entry, const TuioTime& frameTime) {
  const bool moved = (entry.getX() != known.getX() && entry.getXSpeed() == 0) ||
                     (entry.getY() != known.getY() && entry.getYSpeed() == 0);
  return moved && (frameTime - known.getPath().back().getTuioTime()).getTotalMilliseconds() > 0;
}

void updateFrom(TuioObject& known, const TuioObject& entry, const TuioTime& frameTime) {
  if (motionFromPath(known, entry, frameTime)) {
    known.update(frameTime, entry.getX(), entry.getY(), entry.getAngle());
  } else {
    known.update(frameTime, entry.getX(), entry.getY(), entry.getAngle(), entry.getXSpeed(), entry.getYSpeed(),
                 entry.getRotationSpeed(), entry.getMotionAccel(), entry.getRotationAccel());
  }
}

void updateFrom(TuioCursor& known, const TuioCursor& entry, const TuioTime& frameTime) {
  if (motionFromPath(known, entry, frameTime)) {
    known.update(frameTime, entry.getX(), entry.getY());
  } else {
    known.update(frameTime, entry.getX(), entry.getY(), entry.getXSpeed(), entry.getYSpeed(), entry.getMotionAccel());
  }
}

// The longest source name kept: enough for "name:instance@address".
constexpr std::size_t kMaxSourceName = 64;

// Where sender `base` puts a session id it sent. The first sender keeps its ids as
// they came, widened with their sign; every later one gets a range of its own above
// them, so that two trackers that both number from 1 never share an entity.
std::int64_t clientID(std::int64_t base, std::int32_t sent) {
  return base == 0 ? sent : base + static_cast<std::int64_t>(static_cast<std::uint32_t>(sent));
}

// A list grown far past its usual room by a flood goes back to that room (or to what
// it holds, if more), so the memory it took is freed.
template <class T>
void shrinkGrown(std::vector<T>& list, std::size_t room) {
  if (list.capacity() <= 4 * room) {
    return;
  }
  std::vector<T> smaller;
  smaller.reserve(std::max(room, list.size()));
  smaller.assign(std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
  list.swap(smaller);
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

TuioClient::TuioClient(std::int32_t clientPort, std::string listenAddress)
    : port(clientPort), listenAddress_(std::move(listenAddress)) {
  idScratch_.reserve(kInitialCapacity);
  senders_.reserve(kMaxSenders);
}

TuioClient::~TuioClient() {
  if (thread.joinable() || connected.load()) {
    disconnect();
  }
}

std::string TuioClient::getListenAddress() const { return listenAddress_; }

void TuioClient::setListenAddress(std::string address) { listenAddress_ = std::move(address); }

std::string TuioClient::getPortError() const {
  const std::lock_guard lock(messageSync);
  return portError_;
}

int TuioClient::getPortErrorNumber() const {
  const std::lock_guard lock(messageSync);
  return portErrorNumber_;
}

void TuioClient::requireNotReceiveThread(const char* operation) const {
  // From inside a listener call the packet lock is already held by this thread.
  if (std::this_thread::get_id() == receiveThreadId_.load()) {
    throw std::logic_error(std::string("TuioClient::") + operation + " called on the receive thread");
  }
}

std::int32_t TuioClient::getCurrentFrame() const {
  const std::lock_guard lock(frameStateSync);
  return currentFrame;
}

TuioTime TuioClient::getCurrentTime() const {
  const std::lock_guard lock(frameStateSync);
  return currentTime;
}

void TuioClient::connect() {
  requireNotReceiveThread("connect");
  {
    const std::lock_guard lock(messageSync);
    TuioTime::initSession();
    const std::lock_guard frameLock(frameStateSync);
    currentTime.reset();
    for (const auto& sender : senders_) {
      sender->currentTime.reset();
    }
  }
  // Every scene that shows figures connects again: that starts a new session and
  // leaves the running sockets and thread as they are.
  if (thread.joinable()) {
    return;
  }
  std::shared_ptr<osc::OSCReceiver> table;
  std::shared_ptr<osc::OSCReceiver> local;
  openPorts(table, local);
  if (!table && !local) {
    return;
  }
  connected.store(true);
  std::thread started;
  try {
    started = std::thread([this, table, local] { listen(table, local); });
  } catch (const std::exception& error) {
    connected.store(false);
    for (const auto& opened : {table, local}) {
      if (opened) {
        opened->Close();
      }
    }
    osc::writeConsoleLine("failed to start the TUIO receive thread");
    osc::writeConsoleLine(error.what());
    return;
  }
  const std::lock_guard lock(messageSync);
  if (table) {
    port.store(table->LocalPort());
  }
  listening_.store(table != nullptr);
  localPort_.store(local ? local->LocalPort() : 0);
  receiver = std::move(table);
  localReceiver_ = std::move(local);
  thread = std::move(started);
}

void TuioClient::openPorts(std::shared_ptr<osc::OSCReceiver>& table, std::shared_ptr<osc::OSCReceiver>& local) {
  std::string tableError;
  int tableErrorNumber = 0;
  try {
    table = std::make_shared<osc::OSCReceiver>(port.load(), listenAddress_);
  } catch (const std::exception& error) {
    tableError = error.what();
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
      tableErrorNumber = system->code().value();
    }
    osc::writeConsoleLine("failed to connect to port " + std::to_string(port.load()));
    osc::writeConsoleLine(tableError);
  }
  try {
    local = std::make_shared<osc::OSCReceiver>(0, kLocalAddress);
  } catch (const std::exception& error) {
    osc::writeConsoleLine("failed to open the local TUIO port");
    osc::writeConsoleLine(error.what());
  }
  const std::lock_guard lock(messageSync);
  portError_ = std::move(tableError);
  portErrorNumber_ = tableErrorNumber;
}

void TuioClient::disconnect() {
  requireNotReceiveThread("disconnect");
  {
    const std::lock_guard lock(messageSync);
    connected.store(false);
    for (auto* opened : {&receiver, &localReceiver_}) {
      if (*opened) {
        (*opened)->Close();
      }
      opened->reset();
    }
    listening_.store(false);
    localPort_.store(0);
  }
  if (thread.joinable()) {
    thread.join();
  }
  const std::lock_guard lock(messageSync);
  {
    const std::lock_guard objects(objectSync);
    objectList.clear();
  }
  {
    const std::lock_guard cursors(cursorSync);
    cursorList.clear();
    freeCursorList.clear();
  }
  clearSenders();
  liveEntities_ = 0;
  liveEntityCount_.store(0, std::memory_order_relaxed);
  releaseAfterFlood();
}

// Under messageSync. The senders' frame numbers stay, as the frame number of a
// single tracker always has: its late frames are still late after a reconnection.
void TuioClient::clearSenders() {
  for (const auto& sender : senders_) {
    sender->objects.clear();
    sender->cursors.clear();
  }
}

void TuioClient::listen(std::shared_ptr<osc::OSCReceiver> table, std::shared_ptr<osc::OSCReceiver> local) {
  receiveThreadId_.store(std::this_thread::get_id());
  std::array<osc::OSCReceiver*, 2> receivers{};
  std::size_t count = 0;
  for (const auto& opened : {table, local}) {
    if (opened) {
      receivers[count++] = opened.get();
    }
  }
  const std::span<osc::OSCReceiver* const> open(receivers.data(), count);
  // On this thread's stack: the decoded packet copies out everything it keeps.
  std::array<std::uint8_t, osc::OSCReceiver::kMaxDatagramSize>
      buffer;  // NOLINT(cppcoreguidelines-pro-type-member-init)
  auto lastSilenceCheck = Clock::now();
  const auto pathOf = [&](std::size_t index) { return open[index] == table.get() ? Path::Table : Path::Local; };
  // A datagram that could not be taken counts where it was being read.
  const auto lostPacket = [&](const std::exception& error, std::size_t index) {
    osc::writeConsoleLine(error.what());
    countArrival(pathOf(index));
    packetsDropped_.fetch_add(1);
    osc::writeConsoleLine("null packet");
  };
  while (connected.load()) {
    std::optional<osc::OSCReceiver::Datagram> datagram;
    std::size_t from = 0;
    try {
      // The wait ends now and then even when nothing comes, to notice silent senders.
      if (const auto ready = osc::OSCReceiver::WaitAny(open, kSilenceCheckInterval)) {
        from = *ready;
        datagram = open[from]->TakeDatagram(buffer);
      }
    } catch (const std::exception& error) {
      // A disconnect wakes the wait with an error; that is the end, not a lost packet.
      if (!connected.load()) {
        break;
      }
      lostPacket(error, from);
      continue;
    }
    const auto now = Clock::now();
    if (now - lastSilenceCheck >= kSilenceCheckInterval) {
      dropSilentSenders(now);
      lastSilenceCheck = now;
    }
    if (!datagram) {
      continue;
    }
    handleDatagram(osc::ByteSpan(buffer.data(), datagram->size), datagram->from, now, pathOf(from));
  }
  receiveThreadId_.store(std::thread::id{});
}

void TuioClient::handleDatagram(osc::ByteSpan bytes, const osc::Endpoint& from, Clock::time_point receivedAt) {
  handleDatagram(bytes, from, receivedAt, Path::Direct);
}

// Counted where it arrives, before anything can go wrong with it: once, by its path.
void TuioClient::countArrival(Path path) {
  switch (path) {
    case Path::Table: tablePackets_.fetch_add(1); break;
    case Path::Local: localPackets_.fetch_add(1); break;
    case Path::Direct: directPackets_.fetch_add(1); break;
  }
}

void TuioClient::handleDatagram(osc::ByteSpan bytes, const osc::Endpoint& from, Clock::time_point receivedAt,
                                Path path) {
  countArrival(path);
  PacketPtr packet;
  if (!bytes.empty()) {
    try {
      packet = OSCPacket::Unpack(bytes);
    } catch (const std::exception& error) {
      osc::writeConsoleLine(error.what());
    }
  }
  if (!packet) {
    packetsDropped_.fetch_add(1);
    osc::writeConsoleLine("null packet");
    return;
  }
  const bool camera = handlePacket(*packet, PacketContext{from, receivedAt, nullptr, false, path == Path::Table});
  // Counted as the camera's only once it is known to be, and after its arrival was.
  if (camera && path == Path::Local) cameraPackets_.fetch_add(1);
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
  Statistics stats;
  // The dropped ones first: each was counted on its path before, so the copy never has
  // more dropped than arrived.
  stats.packetsDropped = packetsDropped_.load();
  stats.tablePackets = tablePackets_.load();
  // The camera's before all the local ones: each of its was counted there first.
  stats.cameraPackets = cameraPackets_.load();
  stats.localPackets = localPackets_.load();
  stats.directPackets = directPackets_.load();
  stats.packetsReceived = stats.tablePackets + stats.localPackets + stats.directPackets;
  stats.liveEntities = liveEntityCount_.load(std::memory_order_relaxed);
  stats.entitiesDropped = entitiesDropped_.load(std::memory_order_relaxed);
  stats.packetsRefused = packetsRefused_.load(std::memory_order_relaxed);
  stats.lastAcceptedFrame = lastAcceptedFrame_.load(std::memory_order_relaxed);
  stats.port = port.load();
  stats.localPort = localPort_.load();
  stats.senders = senderCount_.load(std::memory_order_relaxed);
  stats.connected = connected.load();
  stats.listening = listening_.load();
  return stats;
}

void TuioClient::handlePacket(const OSCPacket& packet, const osc::Endpoint& from, Clock::time_point receivedAt) {
  countArrival(Path::Direct);
  handlePacket(packet, PacketContext{from, receivedAt});
}

bool TuioClient::handlePacket(const OSCPacket& packet, PacketContext context) {
  const std::lock_guard lock(messageSync);
  try {
    handleElement(packet, context, 0);
  } catch (const std::exception& error) {
    packetsDropped_.fetch_add(1);
    osc::writeConsoleLine(error.what());
  }
  releaseAfterFlood();
  return context.sender != nullptr && context.sender->source == kOwnCameraSource;
}

void TuioClient::processMessage(const OSCMessage& message) {
  directContext_.receivedAt = Clock::now();
  handleMessage(message, directContext_);
  releaseAfterFlood();
}

void TuioClient::handleElement(const OSCPacket& packet, PacketContext& context, int depth) {
  if (!packet.IsBundle()) {
    const auto* message = dynamic_cast<const OSCMessage*>(&packet);
    if (message == nullptr) {
      throw std::invalid_argument("TUIO packet is neither a message nor a bundle");
    }
    handleMessage(*message, context);
    return;
  }
  if (depth >= kMaxBundleDepth) {
    throw std::invalid_argument("TUIO bundles nested more than " + std::to_string(kMaxBundleDepth) + " deep");
  }
  for (const Value& element : packet.ValuesView()) {
    const auto* held = std::get_if<PacketPtr>(&element);
    if (held == nullptr || *held == nullptr) {
      throw std::invalid_argument("TUIO bundle element is not a packet");
    }
    handleElement(**held, context, depth + 1);
  }
}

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

void TuioClient::refreshListeners(const TuioTime& frameTime) {
  forEachListener([&](TuioListener& listener) { listener.refresh(TuioTime(frameTime)); });
}

template <class Entity>
auto& TuioClient::registryOf() {
  if constexpr (std::is_same_v<Entity, TuioObject>) {
    return objectList;
  } else {
    return cursorList;
  }
}

template <class Entity>
std::mutex& TuioClient::syncOf() {
  if constexpr (std::is_same_v<Entity, TuioObject>) {
    return objectSync;
  } else {
    return cursorSync;
  }
}

template <class Entity>
TuioClient::Profile<Entity>& TuioClient::profileOf(Sender& sender) {
  if constexpr (std::is_same_v<Entity, TuioObject>) {
    return sender.objects;
  } else {
    return sender.cursors;
  }
}

// The frame's entries in order; where its `alive` came, the sender's entities that
// it no longer names leave. A frame without `alive` removes nothing.
template <class Entity>
void TuioClient::endFrame(Sender& sender) {
  const Profile<Entity>& profile = profileOf<Entity>(sender);
  for (std::size_t i = 0; i <= profile.entries.size(); ++i) {
    if (profile.aliveAt == i) {
      removeNotAlive<Entity>(sender);
    }
    if (i < profile.entries.size()) {
      applyEntry(sender, profile.entries[i]);
    }
  }
}

template <class Entity>
void TuioClient::removeNotAlive(Sender& sender) {
  const Profile<Entity>& profile = profileOf<Entity>(sender);
  idScratch_.clear();
  for (const std::int64_t id : profile.registered) {
    if (!std::binary_search(profile.alive.begin(), profile.alive.end(), id)) {
      idScratch_.push_back(id);
    }
  }
  for (const std::int64_t id : idScratch_) {
    remove<Entity>(sender, id);
  }
}

// Reported before the entity leaves the registry.
template <class Entity>
void TuioClient::remove(Sender& sender, std::int64_t id) {
  std::erase(profileOf<Entity>(sender).registered, id);
  std::mutex& sync = syncOf<Entity>();
  auto& registry = registryOf<Entity>();
  const std::shared_ptr<Entity> removed = findRegistered(sync, registry, id);
  if (!removed) {
    return;
  }
  {
    const std::lock_guard lock(sync);
    removed->remove(sender.currentTime);
  }
  forEachListener([&](TuioListener& listener) { tellRemoved(listener, *removed); });
  {
    const std::lock_guard lock(sync);
    registry.erase(id);
    if constexpr (std::is_same_v<Entity, TuioCursor>) {
      releaseCursorID(*removed);
    }
  }
  liveEntityCount_.store(--liveEntities_, std::memory_order_relaxed);
}

// Reported after the entity entered the registry. A set for an id that the frame's
// alive does not name still adds it; the next alive that leaves it out takes it away.
template <class Entity>
void TuioClient::add(Sender& sender, const Entity& entry) {
  Profile<Entity>& profile = profileOf<Entity>(sender);
  const std::int64_t id = entry.getSessionID();
  std::shared_ptr<Entity> added;
  {
    const std::lock_guard lock(syncOf<Entity>());
    auto& registry = registryOf<Entity>();
    if (registry.contains(id)) {
      return;
    }
    const std::size_t senderHas = sender.objects.registered.size() + sender.cursors.registered.size();
    if (senderHas >= kMaxEntitiesPerSender || liveEntities_ >= kMaxLiveEntities) {
      entitiesDropped_.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    added = registeredFrom(entry, sender.currentTime);
    registry.emplace(id, added);
  }
  ++liveEntities_;
  liveEntitiesPeak_ = std::max(liveEntitiesPeak_, liveEntities_);
  liveEntityCount_.store(liveEntities_, std::memory_order_relaxed);
  profile.registered.push_back(id);
  forEachListener([&](TuioListener& listener) { tellAdded(listener, *added); });
}

// Under objectSync. A new object starts at rest: the entry's motion is not carried over.
std::shared_ptr<TuioObject> TuioClient::registeredFrom(const TuioObject& entry, const TuioTime& frameTime) {
  return std::make_shared<TuioObject>(frameTime, entry.getSessionID(), entry.getSymbolID(), entry.getX(), entry.getY(),
                                      entry.getAngle());
}

// Under cursorSync, which also guards the cursor ids.
std::shared_ptr<TuioCursor> TuioClient::registeredFrom(const TuioCursor& entry, const TuioTime& frameTime) {
  return std::make_shared<TuioCursor>(frameTime, entry.getSessionID(), assignCursorID(entry), entry.getX(),
                                      entry.getY());
}

template <class Entity>
void TuioClient::applyEntry(Sender& sender, const Entity& entry) {
  const std::int64_t id = entry.getSessionID();
  if (entry.getTuioState() == TuioContainer::TUIO_ADDED) {
    add(sender, entry);
    return;
  }
  const std::shared_ptr<Entity> known = findRegistered(syncOf<Entity>(), registryOf<Entity>(), id);
  if (!known) {
    return;
  }
  if constexpr (std::is_same_v<Entity, TuioObject>) {
    // A session that comes back with another symbol is another figure (a tracker
    // that restarted and numbers from 1 again): the old one leaves, the new one comes.
    if (known->getSymbolID() != entry.getSymbolID()) {
      remove<TuioObject>(sender, id);
      add(sender, entry);
      return;
    }
  }
  {
    const std::lock_guard lock(syncOf<Entity>());
    updateFrom(*known, entry, sender.currentTime);
  }
  forEachListener([&](TuioListener& listener) { tellUpdated(listener, *known); });
}

// Under messageSync, between packets: never while a frame's lists are being walked. A
// flood leaves the working lists grown and the C library holding the pages of the
// entities it freed; once the live entities are down to a table's worth again, both go
// back, once per flood.
void TuioClient::releaseAfterFlood() {
  constexpr std::size_t kTablesWorth = kTableFigures + kTouchPoints;
  if (liveEntities_ > kTablesWorth || liveEntitiesPeak_ <= kTablesWorth) {
    return;
  }
  liveEntitiesPeak_ = liveEntities_;
  for (const auto& sender : senders_) {
    for (auto* ids :
         {&sender->objects.registered, &sender->objects.alive, &sender->cursors.registered, &sender->cursors.alive}) {
      shrinkGrown(*ids, kInitialCapacity);
    }
    shrinkGrown(sender->objects.entries, kInitialCapacity);
    shrinkGrown(sender->cursors.entries, kInitialCapacity);
  }
  shrinkGrown(idScratch_, kInitialCapacity);
  {
    const std::lock_guard lock(cursorSync);
    shrinkGrown(freeCursorList, kInitialCapacity);
  }
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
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
