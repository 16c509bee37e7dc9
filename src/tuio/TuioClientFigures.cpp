// Frames to figures: an accepted frame of one sender adds, updates and removes that
// sender's entities in the registries and tells the listeners, in the frame's order.
// Cursor ids and the memory a flood leaves behind are looked after here too.
#include <algorithm>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>

#include "tuio/TuioClient.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace mesarion::tuio {

namespace {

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

}  // namespace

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

// The frame's end and a silent sender's leaving come from the message stage.
template void TuioClient::endFrame<TuioObject>(Sender& sender);
template void TuioClient::endFrame<TuioCursor>(Sender& sender);
template void TuioClient::remove<TuioObject>(Sender& sender, std::int64_t id);
template void TuioClient::remove<TuioCursor>(Sender& sender, std::int64_t id);

}  // namespace mesarion::tuio
