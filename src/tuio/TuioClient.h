// The receiving end of TUIO 1.1 for the "/tuio/2Dobj" and "/tuio/2Dcur" profiles. Owns
// the registries of live objects and cursors, the state of every sender, the UDP
// receivers and the receive thread; observes its listeners.
//
// Several trackers may talk to one client (a real table beside the virtual one). Each
// sender, named by its `source` message or else by its address and port, has its own
// frame sequence and its own set of live entities: an `alive` or `fseq` of one sender
// never touches another's, and session ids of different senders never meet.
//
// Threads: the main thread constructs the client and calls connect, disconnect,
// setPort, setListenAddress and the listener-list operations; the receive thread runs
// the receive loop, handles every packet and makes every listener call. The registry
// getters and getStatistics may be called from any thread. Locks, always in this
// order: messageSync, then objectSync or cursorSync (never both); frameStateSync only
// ever last, to copy the frame state.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "osc/OSCMessage.h"
#include "osc/OSCPacket.h"
#include "osc/OSCReceiver.h"
#include "tuio/TableOrientation.h"
#include "tuio/TuioCursor.h"
#include "tuio/TuioListener.h"
#include "tuio/TuioObject.h"
#include "tuio/TuioTime.h"

namespace mesarion::tuio {

class TuioClient {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr std::int32_t kDefaultPort = 3333;
  // Room reserved in the registries' lists: more markers than a table holds.
  static constexpr std::size_t kInitialCapacity = 32;
  // A frame number at most this far below the current one is late and dropped.
  static constexpr std::int64_t kLateFrameWindow = 100;
  // Unnumbered frames (fseq 0 or below) get a new time stamp after this long.
  static constexpr std::int64_t kFrameTimeRenewMilliseconds = 100;
  // The longest a figure must rest for a ring to fill: the slowest target of the
  // scenes, the answer circle (0.8 % a frame and 1 % a second, 2.04 s), at the
  // slowest pace the game can be set to (0.25, targets::kMinPace): 8.2 s.
  static constexpr std::chrono::milliseconds kSlowestRing{8200};
  // Some trackers send nothing at all while nothing moves, so silence alone does not
  // mean a figure went: a still figure stays while its sender is silent. A sender that
  // says nothing for longer than the slowest ring, and a margin for a ring that began
  // a little late, has stopped (crashed, or unplugged): its entities leave, and
  // whatever it sends next starts afresh.
  static constexpr std::chrono::milliseconds kSilentSenderMargin{1800};
  static constexpr std::chrono::milliseconds kSilentSenderTimeout = kSlowestRing + kSilentSenderMargin;
  // How often the receive thread looks for silent senders while nothing arrives.
  static constexpr std::chrono::milliseconds kSilenceCheckInterval{250};
  // What one table puts down at most: its nine figures and the ten fingers of a hand.
  static constexpr std::size_t kTableFigures = 9;
  static constexpr std::size_t kTouchPoints = 10;
  // Live entities of all senders together: a table's worth four times over (the table,
  // the game's own virtual table, a second tracker, a tracker that briefly sees a figure
  // twice). More are dropped and counted, so that faulty or hostile senders, however
  // many, can neither fill the memory nor cover the screen with figures.
  static constexpr std::size_t kMaxLiveEntities = 4 * (kTableFigures + kTouchPoints);
  // Entities (objects and cursors together) that one sender may have at once; more are
  // dropped and counted. Half of all there may be, so one faulty sender cannot keep
  // every other one off the table.
  static constexpr std::size_t kMaxEntitiesPerSender = kMaxLiveEntities / 2;
  // `set` messages of one profile that one frame of one sender may queue: one for every
  // entity there may be. More are dropped and counted; a frame that never ends cannot
  // grow without bound.
  static constexpr std::size_t kMaxFrameEntries = kMaxLiveEntities;
  // Positions come normalised to 0..1. Real trackers overshoot a little (a figure half
  // off the edge, a camera calibrated a touch tight), so up to a whole surface beyond
  // each edge is still a position; further out, or not a finite number, a `set` is no
  // reading of a figure and is refused.
  static constexpr float kMinPosition = -1.0F;
  static constexpr float kMaxPosition = 2.0F;
  // The largest angle (radians), speed (surfaces or turns a second) or acceleration a
  // `set` may carry: far beyond any hand (one that crosses the surface in a hundredth of
  // a second and stops as quickly stays far below it), yet small enough that the squares
  // and sums the entities make of them stay finite.
  static constexpr float kMaxMotion = 1.0e6F;
  // Senders heard at once; a packet of one more is dropped and counted.
  static constexpr std::size_t kMaxSenders = 16;
  // Bundles inside bundles are read this deep.
  static constexpr int kMaxBundleDepth = 8;
  // The in-process senders (the virtual table) reach the client on a port of their
  // own on this address, so they work even when another program holds the table's port.
  static constexpr const char* kLocalAddress = "127.0.0.1";
  // The name the game's own camera gives in its `source` messages; its packets on the
  // in-process senders' port are counted apart from the virtual table's.
  static constexpr const char* kOwnCameraSource = "mesarion-camera";

  // Cheap figures for a diagnostics overlay.
  // Each packet is counted once, by the path it came on, when it arrives; the total
  // is the sum of the paths, so the figures of one copy always add up.
  struct Statistics {
    std::uint64_t packetsReceived = 0;  // every packet that arrived, readable or not: the three below
    std::uint64_t tablePackets = 0;     // of those, the ones that came on the table's port
    std::uint64_t localPackets = 0;     // the ones on the in-process senders' port (the virtual table)
    std::uint64_t cameraPackets = 0;    // of those, the ones the game's own camera sent (kOwnCameraSource)
    std::uint64_t directPackets = 0;    // the ones handed in by a call, not through a port
    // Of all of them, those not read to the end: empty or undecodable datagrams, and
    // packets that a bad message ended (a wrong kind, a missing argument, a value that
    // is not finite or lies far off the surface).
    std::uint64_t packetsDropped = 0;
    std::uint64_t entitiesDropped = 0;   // entities refused: over their sender's limit or over all senders'
    std::uint64_t packetsRefused = 0;    // packets of a sender beyond the number heard at once
    std::size_t liveEntities = 0;        // objects and cursors registered now
    std::int32_t lastAcceptedFrame = 0;  // frame number of the latest accepted fseq
    std::int32_t port = 0;
    std::int32_t localPort = 0;  // the in-process senders' port, 0 before connect
    std::size_t senders = 0;
    bool connected = false;
    bool listening = false;  // the table's port is open
  };

  TuioClient() : TuioClient(kDefaultPort) {}
  // Port 0 lets the system choose at connect; the chosen port is then kept, so that
  // getPort reports it and a later connect asks for the same one.
  explicit TuioClient(std::int32_t port, std::string listenAddress = osc::OSCReceiver::kDefaultListenAddress);
  // Disconnects, so that the receive thread never outlives the client.
  ~TuioClient();
  TuioClient(const TuioClient&) = delete;
  TuioClient& operator=(const TuioClient&) = delete;

  // Restarts the session clock. When not yet connected, opens the table's port and
  // the local port and starts the receive thread; a table's port that cannot be
  // opened writes "failed to connect to port P" and the reason, and the client runs
  // on the local port alone. Connected already: the running sockets stay as they are.
  void connect();
  // Stops the receive thread, closes the ports and empties the registries without
  // telling the listeners.
  void disconnect();
  bool isConnected() const noexcept { return connected.load(); }
  // True while the table's port is open.
  bool isListening() const noexcept { return listening_.load(); }
  std::int32_t getPort() const noexcept { return port.load(); }
  // The port that in-process senders send to on 127.0.0.1; 0 until connect.
  std::int32_t getLocalPort() const noexcept { return localPort_.load(); }
  // Why the table's port could not be opened at the latest connect: the message, and
  // the system's error number (0 for a failure that has none); empty and 0 when it was.
  std::string getPortError() const;
  int getPortErrorNumber() const;
  // Take effect at the next connect; change them only while not connected.
  void setPort(std::int32_t newPort) { port.store(newPort); }
  std::string getListenAddress() const;
  void setListenAddress(std::string address);
  // How the table's camera sees the table, undone for every entity that comes on the
  // table's port (never for the in-process senders, which draw on the window itself).
  void setOrientation(const TableOrientation& orientation) { orientation_ = orientation; }
  // How long a sender may say nothing before it counts as stopped; kSilentSenderTimeout
  // unless set (shorter only for trackers known to send every frame, and for tests).
  // Safe at any time.
  void setSilentSenderTimeout(std::chrono::milliseconds timeout) { silentSenderTimeout_.store(timeout.count()); }
  std::chrono::milliseconds getSilentSenderTimeout() const {
    return std::chrono::milliseconds(silentSenderTimeout_.load());
  }
  const TableOrientation& getOrientation() const { return orientation_; }

  void addTuioListener(TuioListener* listener);
  void removeTuioListener(TuioListener* listener);
  void removeAllTuioListeners();

  // Copies of the registered entities, in session-id order.
  std::vector<TuioObject> getTuioObjects() const;
  std::vector<TuioCursor> getTuioCursors() const;
  std::optional<TuioObject> getTuioObject(std::int64_t s_id) const;
  std::optional<TuioCursor> getTuioCursor(std::int64_t s_id) const;

  // Handles one datagram as the receive loop does: decoded, then handlePacket; an
  // empty or undecodable one writes "null packet" (after the decoder's reason).
  void handleDatagram(osc::ByteSpan bytes, const osc::Endpoint& from = {}, Clock::time_point receivedAt = Clock::now());
  // Handles one packet from `from` under messageSync: a message, or each message of a
  // bundle (and of the bundles inside it) in order. An error ends the packet with one
  // console line.
  void handlePacket(const osc::OSCPacket& packet, const osc::Endpoint& from = {},
                    Clock::time_point receivedAt = Clock::now());
  // Handles one TUIO message of the sender that has no address; throws on a malformed
  // one. For use while no receive thread runs.
  void processMessage(const osc::OSCMessage& message);
  // Removes the entities of every sender silent for the silent-sender timeout at `now` and
  // forgets that sender. The receive thread calls it between packets.
  void dropSilentSenders(Clock::time_point now);

  Statistics getStatistics() const;

  // Frame state of the sender whose frame came last. Safe from any thread, a listener
  // call included: it has a lock of its own, held only to copy it.
  std::int32_t getCurrentFrame() const;
  TuioTime getCurrentTime() const;
  // Cursor-id bookkeeping, under cursorSync.
  std::int32_t getMaxCursorID() const;
  std::vector<std::int32_t> getFreeCursorIDs() const;

 private:
  // What one profile of one sender has: its entities in the registry and the frame
  // it is sending.
  template <class Entity>
  struct Profile {
    // Client session ids of its registered entities, in the order they came.
    std::vector<std::int64_t> registered;
    // The values of the frame's `set` messages, in order.
    std::vector<Entity> entries;
    // Client session ids named by the frame's `alive`, sorted; where it came among
    // the entries, or none when the frame has no `alive` yet.
    std::vector<std::int64_t> alive;
    std::optional<std::size_t> aliveAt;

    void clearFrame() {
      entries.clear();
      alive.clear();
      aliveAt.reset();
    }
    // Forgets its entities too, as a disconnect does.
    void clear() {
      registered.clear();
      clearFrame();
    }
  };

  struct Sender {
    osc::Endpoint peer;
    std::string source;       // the name its `source` message gave; empty without one
    std::int64_t idBase = 0;  // places its session ids apart from other senders'
    std::int32_t currentFrame = 0;
    TuioTime currentTime;
    Clock::time_point lastHeard;
    Profile<TuioObject> objects;
    Profile<TuioCursor> cursors;
  };

  // The way a packet came in, for the statistics.
  enum class Path { Direct, Table, Local };

  // The packet being handled: where it came from and whose messages these are.
  struct PacketContext {
    osc::Endpoint from;
    Clock::time_point receivedAt;
    Sender* sender = nullptr;
    bool refused = false;
    bool table = false;  // came on the table's port
  };

  void listen(std::shared_ptr<osc::OSCReceiver> table, std::shared_ptr<osc::OSCReceiver> local);
  void requireNotReceiveThread(const char* operation) const;
  void openPorts(std::shared_ptr<osc::OSCReceiver>& table, std::shared_ptr<osc::OSCReceiver>& local);

  // Datagram to messages: TuioClientDatagrams.cpp.
  void handleDatagram(osc::ByteSpan bytes, const osc::Endpoint& from, Clock::time_point receivedAt, Path path);
  void countArrival(Path path);
  // True when the packet came from a sender named kOwnCameraSource.
  bool handlePacket(const osc::OSCPacket& packet, PacketContext context);
  void handleElement(const osc::OSCPacket& packet, PacketContext& context, int depth);

  // Messages to a sender's frame: TuioClientSenders.cpp.
  void handleMessage(const osc::OSCMessage& message, PacketContext& context);
  Sender* senderFor(PacketContext& context);
  Sender* findSender(const osc::Endpoint& peer, std::string_view source);
  Sender* addSender(const osc::Endpoint& peer, std::string_view source);
  void nameSender(const osc::OSCMessage& message, std::span<const osc::Value> args, PacketContext& context);
  void setObject(Sender& sender, const osc::OSCMessage& message, std::span<const osc::Value> args,
                 const TableOrientation& orientation);
  void setCursor(Sender& sender, const osc::OSCMessage& message, std::span<const osc::Value> args,
                 const TableOrientation& orientation);
  template <class Entity>
  void readAlive(Sender& sender, Profile<Entity>& profile, const osc::OSCMessage& message,
                 std::span<const osc::Value> args);
  // Reads the frame number and the frame rules; true when the frame is accepted.
  bool acceptFrame(Sender& sender, const osc::OSCMessage& message, std::span<const osc::Value> args);

  // Frames to figures: TuioClientFigures.cpp.
  // Hands the memory of a flood back once its entities have gone.
  void releaseAfterFlood();
  // The frame code, written once for objects and cursors.
  template <class Entity>
  auto& registryOf();
  template <class Entity>
  std::mutex& syncOf();
  template <class Entity>
  static Profile<Entity>& profileOf(Sender& sender);
  template <class Entity>
  void endFrame(Sender& sender);
  template <class Entity>
  void removeNotAlive(Sender& sender);
  template <class Entity>
  void applyEntry(Sender& sender, const Entity& entry);
  template <class Entity>
  void add(Sender& sender, const Entity& entry);
  template <class Entity>
  void remove(Sender& sender, std::int64_t id);
  std::shared_ptr<TuioObject> registeredFrom(const TuioObject& entry, const TuioTime& frameTime);
  std::shared_ptr<TuioCursor> registeredFrom(const TuioCursor& entry, const TuioTime& frameTime);
  std::int32_t assignCursorID(const TuioCursor& entry);
  void releaseCursorID(const TuioCursor& removed);
  void refreshListeners(const TuioTime& frameTime);
  void clearSenders();

  template <class Call>
  void forEachListener(Call call) {
    for (std::size_t i = 0; i < listenerList.size(); ++i) {
      if (TuioListener* listener = listenerList[i]) {
        call(*listener);
      }
    }
  }

  std::atomic<bool> connected{false};
  std::atomic<bool> listening_{false};
  std::atomic<std::int32_t> port;
  std::atomic<std::int32_t> localPort_{0};
  std::atomic<std::chrono::milliseconds::rep> silentSenderTimeout_{kSilentSenderTimeout.count()};
  std::string listenAddress_;
  // Set before connect; read by the receive thread, which connect starts after it.
  TableOrientation orientation_;
  static constexpr TableOrientation kAsSent{};
  std::string portError_;
  int portErrorNumber_ = 0;
  std::shared_ptr<osc::OSCReceiver> receiver;
  std::shared_ptr<osc::OSCReceiver> localReceiver_;
  std::thread thread;
  std::atomic<std::thread::id> receiveThreadId_{};

  mutable std::mutex messageSync;
  mutable std::mutex objectSync;
  mutable std::mutex cursorSync;

  std::map<std::int64_t, std::shared_ptr<TuioObject>> objectList;
  std::map<std::int64_t, std::shared_ptr<TuioCursor>> cursorList;
  std::vector<TuioCursor> freeCursorList;
  std::int32_t maxCursorID = -1;
  std::vector<std::unique_ptr<Sender>> senders_;
  std::int64_t nextSenderNumber_ = 0;
  // The sender that `processMessage` speaks for.
  PacketContext directContext_;
  // Working lists kept between frames, so a steady frame allocates nothing.
  std::vector<std::int64_t> idScratch_;
  // Under frameStateSync, a lock taken after any other and only to copy them.
  std::int32_t currentFrame = 0;
  TuioTime currentTime;
  mutable std::mutex frameStateSync;
  std::vector<TuioListener*> listenerList;

  // Under messageSync: the entities registered now, of all senders, and the most
  // since the memory was last handed back.
  std::size_t liveEntities_ = 0;
  std::size_t liveEntitiesPeak_ = 0;

  // Written with sequential consistency, each path before packetsDropped_, so that a
  // copy read in the other order never shows more dropped than arrived.
  std::atomic<std::uint64_t> directPackets_{0};
  std::atomic<std::uint64_t> tablePackets_{0};
  std::atomic<std::uint64_t> localPackets_{0};
  std::atomic<std::uint64_t> cameraPackets_{0};
  std::atomic<std::size_t> liveEntityCount_{0};
  std::atomic<std::uint64_t> packetsDropped_{0};
  std::atomic<std::uint64_t> entitiesDropped_{0};
  std::atomic<std::uint64_t> packetsRefused_{0};
  std::atomic<std::size_t> senderCount_{0};
  std::atomic<std::int32_t> lastAcceptedFrame_{0};
};

}  // namespace mesarion::tuio
