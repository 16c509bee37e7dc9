#pragma once

namespace mesarion::speech {

// espeak-ng's own scales for one request.
struct Prosody {
  int wordsPerMinute = 175;
  int pitch = 50;    // 0..100
  int volume = 100;  // 0..200
};

}  // namespace mesarion::speech
