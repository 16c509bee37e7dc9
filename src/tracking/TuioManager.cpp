#include "tracking/TuioManager.h"

#include <algorithm>

#include "common/Log.h"

namespace CorvelleLibrary {

namespace log = mesarion::engine::log;

TuioManager* TuioManager::m_Instance = nullptr;

namespace {

std::unique_ptr<TuioManager>& owned() {
  static std::unique_ptr<TuioManager> manager;
  return manager;
}

template <class List, class Entity>
void replaceBySession(List& list, const Entity& fresh) {
  auto it =
      std::find_if(list.begin(), list.end(), [&](const Entity& e) { return e.getSessionID() == fresh.getSessionID(); });
  if (it != list.end()) *it = fresh;
}

// Once a list has emptied, the room a flood made it take goes back.
template <class List, class Entity>
void removeBySession(List& list, const Entity& gone) {
  std::erase_if(list, [&](const Entity& e) { return e.getSessionID() == gone.getSessionID(); });
  constexpr std::size_t kTablesWorth =
      mesarion::tuio::TuioClient::kTableFigures + mesarion::tuio::TuioClient::kTouchPoints;
  if (list.empty() && list.capacity() > kTablesWorth) {
    List().swap(list);
    list.reserve(kTablesWorth);
  }
}

}  // namespace

TuioManager& TuioManager::Instance() {
  if (!owned()) owned() = std::make_unique<TuioManager>();
  return *owned();
}

void TuioManager::DestroyInstance() { owned().reset(); }

TuioManager::TuioManager() {
  // A second manager gets no client. Its Connect and setters then do nothing, IsConnected is false
  // and TuioPort is 0, which is why those methods test m_Client.
  if (m_Instance != nullptr) {
    log::error("Trying to create two instances of singleton.");
    return;
  }
  m_Instance = this;
  m_Client = std::make_unique<mesarion::tuio::TuioClient>();
  m_Client->addTuioListener(this);
  m_Listening = true;
}

TuioManager::~TuioManager() {
  // Has to happen while the lists and the mutex still exist: members are destroyed in reverse
  // order, so they would go before m_Client, whose receive thread calls back into them.
  Disconnect();
  // A rejected second manager must not clear the first one's registration.
  if (m_Instance == this) m_Instance = nullptr;
}

void TuioManager::Connect() {
  if (!m_Client) return;
  // A manager detached by Disconnect listens again, so a reconnected table is seen.
  if (!m_Listening) {
    m_Client->addTuioListener(this);
    m_Listening = true;
  }
  // Asked before connect, which is called either way; afterwards a first connection could not be
  // told from a repeated one.
  const bool wasConnected = m_Client->isConnected();
  m_Client->connect();
  if (wasConnected) {
    // Every figure of every scene connects: after the first, only the session clock
    // starts again. Said once, for whoever reads the debug lines.
    if (!m_SaidSessionRestart) {
      log::debug("TUIO: each scene start begins a new session; the open ports stay as they are.");
      m_SaidSessionRestart = true;
    }
    return;
  }
  logConnection();
}

void TuioManager::logConnection() const {
  const std::string where = m_Client->getListenAddress() + ":" + std::to_string(m_Client->getPort());
  if (m_Client->isListening()) {
    log::info("Listening for a table's TUIO tracker on " + where + ".");
  } else {
    log::error("A table's tracker cannot reach the game: " + where + " cannot be opened (" + m_Client->getPortError() +
               ").");
  }
  if (m_Client->isConnected() && m_Client->getLocalPort() > 0) {
    log::debug("The virtual table sends to 127.0.0.1:" + std::to_string(m_Client->getLocalPort()) + ".");
  } else if (!m_Client->isConnected()) {
    log::error("No TUIO input at all: the game's own port cannot be opened either.");
  }
}

void TuioManager::Disconnect() {
  if (!m_Client || !m_Client->isConnected()) return;
  const std::int32_t port = m_Client->getPort();
  m_Client->removeTuioListener(this);
  m_Listening = false;
  m_Client->disconnect();
  // Read once the receive thread has stopped, so that no packet arrives between two counts.
  const auto stats = m_Client->getStatistics();
  {
    // The client forgets its entities without telling us; so do we, or a later
    // connection would see stale markers alive for ever.
    std::lock_guard lock(m_Sync);
    m_TUIOObjects.clear();
    m_TUIOCursors.clear();
  }
  log::info("Stopped listening to TUIO port " + std::to_string(port) + ".");
  log::info(Summary(stats));
  m_SaidSessionRestart = false;
}

// Every figure is one of the client's own counts, never a difference of two, so the
// parts add up to the whole whatever the traffic was.
std::string TuioManager::Summary(const mesarion::tuio::TuioClient::Statistics& stats) {
  std::string text = "TUIO received " + std::to_string(stats.packetsReceived) +
                     " packets: " + std::to_string(stats.tablePackets) + " on the table's port, " +
                     std::to_string(stats.localPackets) + " from the game's own virtual table";
  // The game's own camera sends on the virtual table's port: its part is named.
  if (stats.cameraPackets > 0) {
    text += " and camera (" + std::to_string(stats.cameraPackets) + " of them from the camera)";
  }
  if (stats.directPackets > 0) {
    text += ", " + std::to_string(stats.directPackets) + " handed in by the game";
  }
  return text + "; " + std::to_string(stats.packetsDropped) + " unreadable, " + std::to_string(stats.packetsRefused) +
         " from senders over the limit, " + std::to_string(stats.entitiesDropped) + " markers over the limits.";
}

bool TuioManager::IsMarkerAlive(std::int32_t in_MarkerID) const {
  std::lock_guard lock(m_Sync);
  return std::any_of(m_TUIOObjects.begin(), m_TUIOObjects.end(),
                     [&](const TuioObject& o) { return o.getSymbolID() == in_MarkerID; });
}

// Returns a copy, which stays valid after the lock is released and the marker is gone. If two
// sessions share the ID, the one that arrived first is returned.
std::optional<TuioManager::TuioObject> TuioManager::GetMarker(std::int32_t in_MarkerID) const {
  std::lock_guard lock(m_Sync);
  for (const auto& o : m_TUIOObjects) {
    if (o.getSymbolID() == in_MarkerID) return o;
  }
  return std::nullopt;
}

bool TuioManager::IsCursorAlive(std::int32_t in_CursorID) const {
  std::lock_guard lock(m_Sync);
  return std::any_of(m_TUIOCursors.begin(), m_TUIOCursors.end(),
                     [&](const TuioCursor& c) { return c.getCursorID() == in_CursorID; });
}

std::optional<TuioManager::TuioCursor> TuioManager::GetCursor() const {
  std::lock_guard lock(m_Sync);
  if (m_TUIOCursors.empty()) return std::nullopt;
  // The front is the oldest cursor, because adds go to the back and neither updates nor removals
  // reorder the list.
  return m_TUIOCursors.front();
}

std::int32_t TuioManager::GetObjectCount() const {
  std::lock_guard lock(m_Sync);
  return static_cast<std::int32_t>(m_TUIOObjects.size());
}

std::int32_t TuioManager::GetCursorCount() const {
  std::lock_guard lock(m_Sync);
  return static_cast<std::int32_t>(m_TUIOCursors.size());
}

std::vector<TuioManager::TuioObject> TuioManager::GetMarkers() const {
  std::lock_guard lock(m_Sync);
  return m_TUIOObjects;
}

bool TuioManager::IsConnected() const { return m_Client && m_Client->isConnected(); }

std::int32_t TuioManager::TuioPort() const { return m_Client ? m_Client->getPort() : 0; }

void TuioManager::TuioPort(std::int32_t port) {
  // A port given while connected is dropped silently, not kept for later; the address and
  // orientation setters below do the same.
  if (m_Client && !m_Client->isConnected()) m_Client->setPort(port);
}

void TuioManager::ListenAddress(const std::string& address) {
  if (m_Client && !m_Client->isConnected()) m_Client->setListenAddress(address);
}

void TuioManager::Orientation(const mesarion::tuio::TableOrientation& orientation) {
  if (m_Client && !m_Client->isConnected()) m_Client->setOrientation(orientation);
}

void TuioManager::addTuioObject(const TuioObject& in_TUIOObject) {
  std::lock_guard lock(m_Sync);
  // Added without looking for the same session, so each session is expected to be announced once.
  m_TUIOObjects.push_back(in_TUIOObject);
}

void TuioManager::updateTuioObject(const TuioObject& tobj) {
  std::lock_guard lock(m_Sync);
  replaceBySession(m_TUIOObjects, tobj);
}

void TuioManager::removeTuioObject(const TuioObject& in_TUIOObject) {
  std::lock_guard lock(m_Sync);
  removeBySession(m_TUIOObjects, in_TUIOObject);
}

void TuioManager::addTuioCursor(const TuioCursor& tcur) {
  std::lock_guard lock(m_Sync);
  m_TUIOCursors.push_back(tcur);
}

void TuioManager::updateTuioCursor(const TuioCursor& tcur) {
  std::lock_guard lock(m_Sync);
  replaceBySession(m_TUIOCursors, tcur);
}

void TuioManager::removeTuioCursor(const TuioCursor& tcur) {
  std::lock_guard lock(m_Sync);
  removeBySession(m_TUIOCursors, tcur);
}

// Nothing to do at the end of a frame: the calls above have already changed the lists one by one.
void TuioManager::refresh(mesarion::tuio::TuioTime) {}

}  // namespace CorvelleLibrary
