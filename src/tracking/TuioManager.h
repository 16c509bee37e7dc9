// The one way scene scripts reach the tangible input: a process-wide manager
// that owns the TUIO client, listens to it and keeps copies of the live markers
// and cursors. Listener calls come on the client's receive thread; everything
// else runs on the main thread. m_Sync guards the two lists and is only taken
// after the client's own lock, never while calling the client.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tuio/TuioClient.h"
#include "tuio/TuioListener.h"

namespace CorvelleLibrary {

class TuioManager final : public mesarion::tuio::TuioListener {
 public:
  using TuioObject = mesarion::tuio::TuioObject;
  using TuioCursor = mesarion::tuio::TuioCursor;

  // The singleton, made on first use.
  static TuioManager& Instance();
  // Ends the singleton (disconnecting it), so the receive thread stops before the
  // process tears down; the next Instance() makes a new one.
  static void DestroyInstance();

  TuioManager();
  ~TuioManager() override;
  TuioManager(const TuioManager&) = delete;
  TuioManager& operator=(const TuioManager&) = delete;

  void Connect();
  void Disconnect();

  bool IsMarkerAlive(std::int32_t in_MarkerID) const;
  std::optional<TuioObject> GetMarker(std::int32_t in_MarkerID) const;
  bool IsCursorAlive(std::int32_t in_CursorID) const;
  std::optional<TuioCursor> GetCursor() const;
  std::int32_t GetObjectCount() const;
  std::int32_t GetCursorCount() const;
  // Copies of every live marker, for the diagnostics overlay.
  std::vector<TuioObject> GetMarkers() const;

  // Calls read(marker) for the live marker with this id (read(cursor) for the
  // oldest cursor) under the lock, without copying it; false when there is none.
  // A copy brings the marker's whole path along, which figures read every frame
  // do not need; read must be quick and must not call the manager.
  template <class Read>
  bool ReadMarker(std::int32_t in_MarkerID, Read&& read) const {
    std::lock_guard lock(m_Sync);
    for (const auto& o : m_TUIOObjects) {
      if (o.getSymbolID() == in_MarkerID) {
        read(o);
        return true;
      }
    }
    return false;
  }
  template <class Read>
  bool ReadCursor(Read&& read) const {
    std::lock_guard lock(m_Sync);
    if (m_TUIOCursors.empty()) return false;
    read(m_TUIOCursors.front());
    return true;
  }

  // True while the receive thread runs: on the table's port, the local one, or both.
  bool IsConnected() const;
  std::int32_t TuioPort() const;
  // Takes effect at the next Connect; only while not connected.
  void TuioPort(std::int32_t port);
  // The address the port is bound on; 127.0.0.1 unless set before Connect.
  void ListenAddress(const std::string& address);
  // How the whole table's camera sees the table, undone where the table's markers
  // come in; only while not connected.
  void Orientation(const mesarion::tuio::TableOrientation& orientation);

  mesarion::tuio::TuioClient* Client() const { return m_Client.get(); }

  // The line the log gets when the input stops: what arrived, by path, and what was
  // refused.
  static std::string Summary(const mesarion::tuio::TuioClient::Statistics& stats);

 private:
  void addTuioObject(const TuioObject& in_TUIOObject) override;
  void updateTuioObject(const TuioObject& tobj) override;
  void removeTuioObject(const TuioObject& in_TUIOObject) override;
  void addTuioCursor(const TuioCursor& tcur) override;
  void updateTuioCursor(const TuioCursor& tcur) override;
  void removeTuioCursor(const TuioCursor& tcur) override;
  void refresh(mesarion::tuio::TuioTime ftime) override;

  // The one line that says where the input listens, or why it cannot.
  void logConnection() const;

  static TuioManager* m_Instance;

  std::unique_ptr<mesarion::tuio::TuioClient> m_Client;
  std::vector<TuioObject> m_TUIOObjects;
  std::vector<TuioCursor> m_TUIOCursors;
  mutable std::mutex m_Sync;
  bool m_Listening = false;
  bool m_SaidSessionRestart = false;
};

}  // namespace CorvelleLibrary
