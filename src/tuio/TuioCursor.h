// A touch point on the tracked surface, numbered by the TUIO client. A value type
// with no locks: the client's receive thread makes and updates the live ones.
#pragma once

#include <cstdint>

#include "tuio/TuioContainer.h"

namespace mesarion::tuio {

class TuioCursor : public TuioContainer {
 public:
  TuioCursor(const TuioTime& ttime, std::int64_t si, std::int32_t ci, float xp, float yp)
      : TuioContainer(ttime, si, xp, yp), cursor_id(ci) {}
  TuioCursor(std::int64_t si, std::int32_t ci, float xp, float yp) : TuioContainer(si, xp, yp), cursor_id(ci) {}
  TuioCursor(Fresh, const TuioCursor& tcur) : TuioContainer(fresh, tcur), cursor_id(tcur.cursor_id) {}

  std::int32_t getCursorID() const noexcept { return cursor_id; }

 protected:
  std::int32_t cursor_id = -1;
};

}  // namespace mesarion::tuio
