// Builders of TUIO messages and bundles, and a listener that records what the client
// reports, for the client and connection tests. The listener may be called on the
// receive thread while the test thread reads it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "osc/OSCBundle.h"
#include "osc/OSCMessage.h"
#include "tuio/TuioListener.h"

namespace mesarion::tuio::testing {

// Builds TUIO traffic in layers and records what comes out of the client. Single messages (alive,
// set, fseq) start from a shared command helper, and frameOf puts them in order into one bundle
// that a test can hand to the client or encode to bytes. On the other side the listener turns each
// callback into a text line and a copy of the entity. One mutex guards these records, and a
// condition variable lets a test wait until enough refreshes have arrived.
inline constexpr const char* kObj = "/tuio/2Dobj";
inline constexpr const char* kCur = "/tuio/2Dcur";

// Tests fill this by position, as in {7, 1, 0.13F, 0.53F}, so reordering the fields would silently
// change their meaning. Motion values left out are zero.
struct ObjectSet {
  std::int32_t session;
  std::int32_t symbol;
  float x;
  float y;
  float angle = 0.0F;
  float xSpeed = 0.0F;
  float ySpeed = 0.0F;
  float rotationSpeed = 0.0F;
  float motionAccel = 0.0F;
  float rotationAccel = 0.0F;
};

struct CursorSet {
  std::int32_t session;
  float x;
  float y;
  float xSpeed = 0.0F;
  float ySpeed = 0.0F;
  float motionAccel = 0.0F;
};

inline std::shared_ptr<osc::OSCMessage> command(const char* profile, const char* name) {
  // The command word is the first argument of the message, ahead of whatever the callers append.
  return std::make_shared<osc::OSCMessage>(profile, std::string(name));
}

// With no ids the message holds just the command word, which tells the client that none of the
// sender's entities are present any more.
inline std::shared_ptr<osc::OSCMessage> alive(const char* profile, const std::vector<std::int32_t>& ids) {
  auto message = command(profile, "alive");
  for (const std::int32_t id : ids) {
    message->Append(id);
  }
  return message;
}

inline std::shared_ptr<osc::OSCMessage> fseq(const char* profile, std::int32_t frame) {
  auto message = command(profile, "fseq");
  message->Append(frame);
  return message;
}

inline std::shared_ptr<osc::OSCMessage> set(const ObjectSet& s) {
  auto message = command(kObj, "set");
  message->Append(s.session);
  message->Append(s.symbol);
  // The order of this list is the order on the wire, after the two integers. An object set
  // therefore has eight floats, a cursor set one integer and five.
  for (const float value : {s.x, s.y, s.angle, s.xSpeed, s.ySpeed, s.rotationSpeed, s.motionAccel, s.rotationAccel}) {
    message->Append(value);
  }
  return message;
}

inline std::shared_ptr<osc::OSCMessage> set(const CursorSet& s) {
  auto message = command(kCur, "set");
  message->Append(s.session);
  for (const float value : {s.x, s.y, s.xSpeed, s.ySpeed, s.motionAccel}) {
    message->Append(value);
  }
  return message;
}

// Messages go in exactly as given and nothing is added, so a test can also build irregular frames,
// such as one without an alive.
inline std::shared_ptr<osc::OSCBundle> bundle(const std::vector<std::shared_ptr<osc::OSCMessage>>& messages) {
  auto packet = std::make_shared<osc::OSCBundle>();
  for (const auto& message : messages) {
    packet->Append(message);
  }
  return packet;
}

// The usual tracker frame: alive, one set per entity, fseq; with a source name, a
// `source` message first.
template <class Set>
std::shared_ptr<osc::OSCBundle> frameOf(const char* profile, const std::vector<Set>& sets, std::int32_t frame,
                                        const std::string& source = {}) {
  // The sets are walked twice, because the alive message needs the complete id list before the
  // first set message is added.
  std::vector<std::int32_t> ids;
  std::vector<std::shared_ptr<osc::OSCMessage>> messages;
  if (!source.empty()) {
    auto named = command(profile, "source");
    named->Append(source);
    messages.push_back(named);
  }
  for (const Set& s : sets) {
    ids.push_back(s.session);
  }
  messages.push_back(alive(profile, ids));
  for (const Set& s : sets) {
    // The overload is chosen by the type of the set and brings its own profile. The caller must
    // pass the matching `profile`, or alive and fseq would go to a different address than the
    // sets.
    messages.push_back(set(s));
  }
  messages.push_back(fseq(profile, frame));
  return bundle(messages);
}

inline std::shared_ptr<osc::OSCBundle> objectFrame(const std::vector<ObjectSet>& sets, std::int32_t frame) {
  return frameOf(kObj, sets, frame);
}

inline std::shared_ptr<osc::OSCBundle> cursorFrame(const std::vector<CursorSet>& sets, std::int32_t frame) {
  return frameOf(kCur, sets, frame);
}

// Keeps one line per call ("add obj 5", "remove cur 2", "refresh") and copies of the
// entities passed.
class RecordingListener : public TuioListener {
 public:
  // Runs inside each entity call, before it is recorded.
  std::function<void(const std::string& event, std::int64_t sessionID)> onEvent;

  // Updates append a further copy and removals do too, so objects_ is a history of calls and not
  // the current registry: add, update and remove of one object leave three entries.
  void addTuioObject(const TuioObject& tobj) override { record("add obj", tobj, &objects_); }
  void updateTuioObject(const TuioObject& tobj) override { record("update obj", tobj, &objects_); }
  void removeTuioObject(const TuioObject& tobj) override { record("remove obj", tobj, &objects_); }
  void addTuioCursor(const TuioCursor& tcur) override { record("add cur", tcur, &cursors_); }
  void updateTuioCursor(const TuioCursor& tcur) override { record("update cur", tcur, &cursors_); }
  void removeTuioCursor(const TuioCursor& tcur) override { record("remove cur", tcur, &cursors_); }
  // Refreshes do not go through record, so onEvent does not run for them.
  void refresh(TuioTime ftime) override {
    const std::lock_guard lock(sync_);
    events_.emplace_back("refresh");
    refreshTimes_.push_back(ftime);
    changed_.notify_all();
  }

  // Returns a copy made under the lock, so the test can inspect it while the receive thread goes
  // on recording.
  std::vector<std::string> events() const {
    const std::lock_guard lock(sync_);
    return events_;
  }
  std::vector<TuioObject> objects() const {
    const std::lock_guard lock(sync_);
    return objects_;
  }
  std::vector<TuioCursor> cursors() const {
    const std::lock_guard lock(sync_);
    return cursors_;
  }
  std::vector<TuioTime> refreshTimes() const {
    const std::lock_guard lock(sync_);
    return refreshTimes_;
  }
  // The refresh times go as well, so a later waitForRefreshes counts from zero again.
  void clear() {
    const std::lock_guard lock(sync_);
    events_.clear();
    objects_.clear();
    cursors_.clear();
    refreshTimes_.clear();
  }
  // True once `count` refresh calls have been recorded, false after the timeout.
  bool waitForRefreshes(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(sync_);
    // The condition is tested before the first wait, so refreshes that came earlier count. The
    // lock is released while waiting, which lets the receive thread record.
    return changed_.wait_for(lock, timeout, [&] { return refreshTimes_.size() >= count; });
  }

 private:
  template <class Entity>
  void record(const char* what, const Entity& entity, std::vector<Entity>* copies) {
    const std::string event = std::string(what) + " " + std::to_string(entity.getSessionID());
    // The callback runs before the lock is taken, so it may call the accessors without deadlocking
    // on the non-recursive mutex, but it does not find its own event there yet. It is read without
    // the lock, so set it before calls can arrive on another thread.
    if (onEvent) {
      onEvent(event, entity.getSessionID());
    }
    const std::lock_guard lock(sync_);
    events_.push_back(event);
    copies->push_back(entity);
    changed_.notify_all();
  }

  // Mutable so that the const accessors can lock it. It guards the four vectors below.
  mutable std::mutex sync_;
  mutable std::condition_variable changed_;
  std::vector<std::string> events_;
  std::vector<TuioObject> objects_;
  std::vector<TuioCursor> cursors_;
  std::vector<TuioTime> refreshTimes_;
};

}  // namespace mesarion::tuio::testing
