// What the TUIO client reports of an accepted frame, entity by entity, then once
// per frame. Every call comes on the client's receive thread with the client's
// packet lock held; the entities passed are the client's own and live only for the
// call, so a listener that keeps anything copies it. A listener must not connect,
// disconnect or change the client's listener list from inside a call.
#pragma once

#include "tuio/TuioCursor.h"
#include "tuio/TuioObject.h"
#include "tuio/TuioTime.h"

namespace mesarion::tuio {

class TuioListener {
 public:
  virtual ~TuioListener() = default;

  virtual void addTuioObject(const TuioObject& tobj) = 0;
  virtual void updateTuioObject(const TuioObject& tobj) = 0;
  virtual void removeTuioObject(const TuioObject& tobj) = 0;
  virtual void addTuioCursor(const TuioCursor& tcur) = 0;
  virtual void updateTuioCursor(const TuioCursor& tcur) = 0;
  virtual void removeTuioCursor(const TuioCursor& tcur) = 0;
  virtual void refresh(TuioTime ftime) = 0;

 protected:
  TuioListener() = default;
  TuioListener(const TuioListener&) = default;
  TuioListener& operator=(const TuioListener&) = default;
};

}  // namespace mesarion::tuio
