/*
 * Keeps the markers that are down in a map by symbol and writes their whole state as an OSC bundle
 * on each nextFrame call. The placing, moving and turning methods only change the map, so several
 * changes between two frames are sent as one. Lifting erases a marker, and the receiver learns of
 * it by the session id no longer being listed as alive.
 */
#include "tuio/TuioTracker.h"

#include <algorithm>
#include <memory>

#include "osc/OSCBundle.h"
#include "osc/OSCMessage.h"

namespace mesarion::tuio {

namespace {
constexpr const char* kProfile = "/tuio/2Dobj";
}

TuioTracker::TuioTracker(std::string source) : source_(std::move(source)) {}

void TuioTracker::place(std::int32_t symbol, float x, float y, float angle) {
  // The whole marker is replaced, so its motion values return to zero as well, even when the
  // symbol was already down.
  markers_[symbol] = Marker{symbol, nextSession_++, x, y, angle};
}

void TuioTracker::move(std::int32_t symbol, float x, float y) {
  auto it = markers_.find(symbol);
  if (it == markers_.end()) {
    place(symbol, x, y);
    return;
  }
  it->second.x = x;
  it->second.y = y;
}

void TuioTracker::turn(std::int32_t symbol, float angle) {
  // Unlike move, this does not place a marker that is absent.
  if (auto it = markers_.find(symbol); it != markers_.end()) it->second.angle = angle;
}

void TuioTracker::setMotion(std::int32_t symbol, float xSpeed, float ySpeed, float rotationSpeed,
                            float motionAcceleration, float rotationAcceleration) {
  auto it = markers_.find(symbol);
  if (it == markers_.end()) return;
  Marker& m = it->second;
  m.xSpeed = xSpeed;
  m.ySpeed = ySpeed;
  m.rotationSpeed = rotationSpeed;
  m.motionAcceleration = motionAcceleration;
  m.rotationAcceleration = rotationAcceleration;
}

void TuioTracker::lift(std::int32_t symbol) { markers_.erase(symbol); }

void TuioTracker::liftAll() { markers_.clear(); }

std::optional<TuioTracker::Marker> TuioTracker::marker(std::int32_t symbol) const {
  auto it = markers_.find(symbol);
  if (it == markers_.end()) return std::nullopt;
  return it->second;
}

std::vector<TuioTracker::Marker> TuioTracker::markers() const {
  std::vector<Marker> out;
  out.reserve(markers_.size());
  for (const auto& [symbol, m] : markers_) out.push_back(m);
  return out;
}

std::vector<std::uint8_t> TuioTracker::nextFrame() {
  // Counted before the bundle is built, so the first frame sent is 1.
  ++frame_;
  osc::OSCBundle bundle;
  auto sourceMessage = std::make_shared<osc::OSCMessage>(kProfile, std::string("source"));
  sourceMessage->Append(source_);
  bundle.Append(sourceMessage);

  // Session ids in the order the markers were placed, as a tracker lists them.
  std::vector<const Marker*> ordered;
  // The map runs by symbol, so pointers are sorted instead: symbol 9 placed before symbol 2 comes
  // first. They stay valid because the map is not changed during this call.
  for (const auto& [symbol, m] : markers_) ordered.push_back(&m);
  std::sort(ordered.begin(), ordered.end(), [](const Marker* a, const Marker* b) { return a->session < b->session; });

  auto alive = std::make_shared<osc::OSCMessage>(kProfile, std::string("alive"));
  // With nothing down the message still goes out with no ids, which tells the receiver that the
  // last marker was lifted.
  for (const Marker* m : ordered) alive->Append(static_cast<std::int32_t>(m->session));
  bundle.Append(alive);
  for (const Marker* m : ordered) {
    auto set = std::make_shared<osc::OSCMessage>(kProfile, std::string("set"));
    set->Append(static_cast<std::int32_t>(m->session));
    set->Append(m->symbol);
    // The receiver reads these by position, so their order must stay as it is.
    for (const float v : {m->x, m->y, m->angle, m->xSpeed, m->ySpeed, m->rotationSpeed, m->motionAcceleration,
                          m->rotationAcceleration}) {
      set->Append(v);
    }
    bundle.Append(set);
  }
  auto fseq = std::make_shared<osc::OSCMessage>(kProfile, std::string("fseq"));
  fseq->Append(frame_);
  bundle.Append(fseq);
  const auto& bytes = bundle.BinaryData();
  return {bytes.begin(), bytes.end()};
}

}  // namespace mesarion::tuio
