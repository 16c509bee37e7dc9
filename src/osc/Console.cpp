#include "osc/Console.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

namespace mesarion::osc {

namespace {

// A noisy network can make the decoder report millions of bad tags a second; past
// this many lines a second the rest are counted, not written, so the receive thread
// keeps up and no log fills a disk.
constexpr int kLinesPerSecond = 50;

struct Budget {
  std::mutex mutex;
  std::chrono::steady_clock::time_point windowStart;
  int written = 0;
  long long leftOut = 0;
};

Budget& budget() {
  static Budget b;
  return b;
}

void put(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

void writeConsoleLine(std::string_view line) {
  Budget& b = budget();
  std::lock_guard lock(b.mutex);
  const auto now = std::chrono::steady_clock::now();
  if (now - b.windowStart >= std::chrono::seconds(1)) {
    if (b.leftOut > 0) put("(" + std::to_string(b.leftOut) + " more console lines left out)\n");
    b.windowStart = now;
    b.written = 0;
    b.leftOut = 0;
  }
  if (b.written >= kLinesPerSecond) {
    ++b.leftOut;
    return;
  }
  ++b.written;
  std::string text;
  text.reserve(line.size() + 1);
  text.append(line);
  text.push_back('\n');
  put(text);
}

}  // namespace mesarion::osc
