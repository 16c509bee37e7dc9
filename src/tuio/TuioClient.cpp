// The client's connection: its ports, the receive thread, the listener list and copies
// of the registries. What a datagram becomes is handled, stage by stage, in
// TuioClientDatagrams.cpp (datagram to messages), TuioClientSenders.cpp (messages to
// a sender's frame) and TuioClientFigures.cpp (frames to figures).
#include "tuio/TuioClient.h"

#include <algorithm>
#include <array>
#include <exception>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "osc/Console.h"

namespace mesarion::tuio {

TuioClient::TuioClient(std::int32_t clientPort, std::string listenAddress)
    : port(clientPort), listenAddress_(std::move(listenAddress)) {
  idScratch_.reserve(kInitialCapacity);
  senders_.reserve(kMaxSenders);
}

// Must run on another thread than the receive thread while that one exists, because disconnect
// throws there.
TuioClient::~TuioClient() {
  if (thread.joinable() || connected.load()) {
    disconnect();
  }
}

std::string TuioClient::getListenAddress() const { return listenAddress_; }

// Takes effect when connect next opens the ports; a socket that is already open keeps its address.
void TuioClient::setListenAddress(std::string address) { listenAddress_ = std::move(address); }

// Empty when the table port opened at the last attempt. A failure of the local port does not show
// here.
std::string TuioClient::getPortError() const {
  const std::lock_guard lock(messageSync);
  return portError_;
}

// Zero also when the port failed with an exception that carries no system error code, so the text
// from getPortError decides whether there was an error.
int TuioClient::getPortErrorNumber() const {
  const std::lock_guard lock(messageSync);
  return portErrorNumber_;
}

// A disconnect from there would also have the thread wait for its own end. While no receive thread
// runs the stored id is the empty one, which matches no running thread.
void TuioClient::requireNotReceiveThread(const char* operation) const {
  // From inside a listener call the packet lock is already held by this thread.
  if (std::this_thread::get_id() == receiveThreadId_.load()) {
    throw std::logic_error(std::string("TuioClient::") + operation + " called on the receive thread");
  }
}

// Belongs to the sender whose `fseq` was handled last, so with several trackers the number can
// jump back and forth. Unnumbered frames leave it as it was.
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
    // Holding the packet lock keeps handlePacket from working with the new session clock and an
    // old frame time. A time kept from a long session would lie ahead of the new clock, and
    // acceptFrame would not renew it for unnumbered frames.
    const std::lock_guard lock(messageSync);
    TuioTime::initSession();
    // frameStateSync is taken inside messageSync here and in handleMessage; the opposite order
    // elsewhere could deadlock the two.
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
  // One open port is enough to go on. With neither, the client stays unconnected and a later
  // connect tries again.
  if (!table && !local) {
    return;
  }
  // Set before the thread starts, because its loop runs only while this is true and could
  // otherwise end at once.
  connected.store(true);
  std::thread started;
  try {
    // The thread gets its own shared pointers, so the sockets outlive the members that disconnect
    // resets while a wait may still be using them.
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
  // The members are filled in only once the thread exists, so a failed start leaves none of them
  // pointing at a closed socket.
  const std::lock_guard lock(messageSync);
  if (table) {
    // A requested port 0 becomes the number the system chose, and a later connect asks for that
    // same number again.
    port.store(table->LocalPort());
  }
  // Tells of the table port alone: with only the local port open, the client is connected but not
  // listening.
  listening_.store(table != nullptr);
  localPort_.store(local ? local->LocalPort() : 0);
  receiver = std::move(table);
  localReceiver_ = std::move(local);
  thread = std::move(started);
}

// The two ports are tried independently, and one that fails leaves its pointer null.
void TuioClient::openPorts(std::shared_ptr<osc::OSCReceiver>& table, std::shared_ptr<osc::OSCReceiver>& local) {
  std::string tableError;
  int tableErrorNumber = 0;
  try {
    table = std::make_shared<osc::OSCReceiver>(port.load(), listenAddress_);
  } catch (const std::exception& error) {
    tableError = error.what();
    // Only a system error carries a number; other exceptions leave just their text.
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
      tableErrorNumber = system->code().value();
    }
    osc::writeConsoleLine("failed to connect to port " + std::to_string(port.load()));
    osc::writeConsoleLine(tableError);
  }
  try {
    // Port 0 lets the system pick a free one, which getStatistics reports as localPort.
    local = std::make_shared<osc::OSCReceiver>(0, kLocalAddress);
  } catch (const std::exception& error) {
    osc::writeConsoleLine("failed to open the local TUIO port");
    osc::writeConsoleLine(error.what());
  }
  const std::lock_guard lock(messageSync);
  // Written after success too, so the error of an earlier attempt does not linger.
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

// The list holds a bare pointer, so the listener must live until it is removed. Adding it twice
// makes two entries.
void TuioClient::addTuioListener(TuioListener* listener) {
  requireNotReceiveThread("addTuioListener");
  const std::lock_guard lock(messageSync);
  listenerList.push_back(listener);
}

// Waits for a packet in progress, so once this returns handlePacket no longer calls the removed
// entry. One call takes out one entry, and an unknown listener is ignored.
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

// Returns copies made under the lock, so the caller can keep them without seeing later changes.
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

// The id is the client's own as made by clientID; for every sender after the first it differs from
// the number the tracker sent.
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

// These are the gaps below the highest id in use, which assignCursorID hands out again.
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

}  // namespace mesarion::tuio
