// The receiving end of TUIO 1.1 for the "/tuio/2Dobj" and "/tuio/2Dcur" profiles. Owns
// the registries of live objects and cursors, the pending frames, the UDP receiver and
// the receive thread; observes its listeners.
//
// Threads: the main thread constructs the client and calls connect, disconnect,
// setPort, setListenAddress and the listener-list operations; the receive thread runs
// the receive loop, handles every packet and makes every listener call. The registry
// getters and getStatistics may be called from any thread. Locks, always in this
// order: messageSync, then objectSync or cursorSync (never both).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "osc/OSCMessage.h"
#include "osc/OSCPacket.h"
#include "osc/OSCReceiver.h"
#include "tuio/TuioCursor.h"
#include "tuio/TuioListener.h"
#include "tuio/TuioObject.h"
#include "tuio/TuioTime.h"

namespace mesarion::tuio {

class TuioClient {
 public:
  static constexpr std::int32_t kDefaultPort = 3333;
  // Room reserved in the registries' lists: more markers than a table holds.
  static constexpr std::size_t kInitialCapacity = 32;
  // A frame number at most this far below the current one is late and dropped.
  static constexpr std::int64_t kLateFrameWindow = 100;
  // Unnumbered frames (fseq 0 or below) get a new time stamp after this long.
  static constexpr std::int64_t kFrameTimeRenewMilliseconds = 100;

  // Cheap figures for a diagnostics overlay.
  struct Statistics {
    std::uint64_t packetsReceived = 0;  // decoded packets handled
    std::uint64_t packetsDropped = 0;   // empty or undecodable datagrams
    std::int32_t lastAcceptedFrame = 0;  // frame number of the latest accepted fseq
    std::int32_t port = 0;
    bool connected = false;
  };

  TuioClient() : TuioClient(kDefaultPort) {}
  // Port 0 lets the system choose at connect; the chosen port is then kept, so that
  // getPort reports it and a later connect asks for the same one.
  explicit TuioClient(std::int32_t port, std::string listenAddress = osc::OSCReceiver::kDefaultListenAddress);
  // Disconnects, so that the receive thread never outlives the client.
  ~TuioClient();
  TuioClient(const TuioClient&) = delete;
  TuioClient& operator=(const TuioClient&) = delete;

  // Restarts the session clock, opens the port and starts the receive thread. A
  // failure (the port already bound, this client's own socket included) writes
  // "failed to connect to port P" and the reason, and leaves a running connection
  // as it was.
  void connect();
  // Stops the receive thread, closes the port and empties the registries without
  // telling the listeners.
  void disconnect();
  bool isConnected() const noexcept { return connected.load(); }
  std::int32_t getPort() const noexcept { return port.load(); }
  // Take effect at the next connect; change them only while not connected.
  void setPort(std::int32_t newPort) { port.store(newPort); }
  std::string getListenAddress() const;
  void setListenAddress(std::string address);

  void addTuioListener(TuioListener* listener);
  void removeTuioListener(TuioListener* listener);
  void removeAllTuioListeners();

  // Copies of the registered entities, in session-id order.
  std::vector<TuioObject> getTuioObjects() const;
  std::vector<TuioCursor> getTuioCursors() const;
  std::optional<TuioObject> getTuioObject(std::int64_t s_id) const;
  std::optional<TuioCursor> getTuioCursor(std::int64_t s_id) const;

  // Handles one packet as the receive loop does: under messageSync, a message, or
  // each message of a bundle in order (a nested bundle is an error). An error ends
  // the packet with one console line.
  void handlePacket(const osc::OSCPacket& packet);
  // Handles one TUIO message; throws on a malformed one. Called with messageSync held
  // by handlePacket, or directly while no receive thread runs.
  void processMessage(const osc::OSCMessage& message);

  Statistics getStatistics() const;

  // Frame state, for the receive thread or while none runs.
  std::int32_t getCurrentFrame() const noexcept { return currentFrame; }
  TuioTime getCurrentTime() const { return currentTime; }
  // Cursor-id bookkeeping, under cursorSync.
  std::int32_t getMaxCursorID() const;
  std::vector<std::int32_t> getFreeCursorIDs() const;

 private:
  // A pending entry of a frame: the values of a `set` message, or the registry's own
  // entity, marked removed by an `alive` that no longer names it.
  using ObjectEntry = std::variant<TuioObject, std::shared_ptr<TuioObject>>;
  using CursorEntry = std::variant<TuioCursor, std::shared_ptr<TuioCursor>>;

  void listen(osc::OSCReceiver& openReceiver);
  void requireNotReceiveThread(const char* operation) const;

  void setObject(const osc::OSCMessage& message, std::span<const osc::Value> args);
  void setCursor(const osc::OSCMessage& message, std::span<const osc::Value> args);
  void aliveObjects(const osc::OSCMessage& message, std::span<const osc::Value> args);
  void aliveCursors(const osc::OSCMessage& message, std::span<const osc::Value> args);
  // Reads the frame number and the frame rules; true when the frame is accepted.
  bool acceptFrame(const osc::OSCMessage& message, std::span<const osc::Value> args);
  void endObjectFrame();
  void endCursorFrame();
  std::int32_t assignCursorID(const TuioCursor& entry);
  void releaseCursorID(const TuioCursor& removed);
  void refreshListeners();

  template <class Call>
  void forEachListener(Call call) {
    for (std::size_t i = 0; i < listenerList.size(); ++i) {
      if (TuioListener* listener = listenerList[i]) {
        call(*listener);
      }
    }
  }

  std::atomic<bool> connected{false};
  std::atomic<std::int32_t> port;
  std::string listenAddress_;
  std::shared_ptr<osc::OSCReceiver> receiver;
  std::thread thread;
  std::atomic<std::thread::id> receiveThreadId_{};

  mutable std::mutex messageSync;
  mutable std::mutex objectSync;
  mutable std::mutex cursorSync;

  std::map<std::int64_t, std::shared_ptr<TuioObject>> objectList;
  std::vector<std::int64_t> aliveObjectList;
  std::vector<std::int64_t> newObjectList;
  std::map<std::int64_t, std::shared_ptr<TuioCursor>> cursorList;
  std::vector<std::int64_t> aliveCursorList;
  std::vector<std::int64_t> newCursorList;
  std::vector<ObjectEntry> frameObjects;
  std::vector<CursorEntry> frameCursors;
  std::vector<TuioCursor> freeCursorList;
  std::int32_t maxCursorID = -1;
  std::int32_t currentFrame = 0;
  TuioTime currentTime;
  std::vector<TuioListener*> listenerList;

  std::atomic<std::uint64_t> packetsReceived_{0};
  std::atomic<std::uint64_t> packetsDropped_{0};
  std::atomic<std::int32_t> lastAcceptedFrame_{0};
};

}  // namespace mesarion::tuio
