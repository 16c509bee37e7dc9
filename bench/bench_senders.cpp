// The senders of TUIO in this project, frame by frame with nine markers moving: the
// virtual table's update (bundle made and sent to the game's local port) and the
// scripted tracker's step (events applied, bundle made and sent); time and heap
// allocations a frame, counted by the replaced operator new.
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "BenchSupport.h"
#include "TrackerScript.h"
#include "osc/OSCSender.h"
#include "osc/UdpSocket.h"
#include "sim/VirtualTable.h"

namespace mesarion::bench {
namespace {

// A loopback port that takes the senders' datagrams and is never read: the kernel
// drops what does not fit.
class Sink {
 public:
  std::int32_t port() const { return socket_.localPort(); }

 private:
  osc::UdpSocket socket_ = osc::UdpSocket::bind("127.0.0.1", 0);
};

// The virtual table's frame with its nine figures down: the bundle made and sent
// to the game's local port, as its update does 60 times a second.
void BM_VirtualTableFrame(benchmark::State& state) {
  Sink sink;
  sim::VirtualTable table([&] { return sink.port(); }, [] { return std::uint64_t{0}; }, true);
  for (int n = 1; n <= kFigures; ++n) table.place(n, 0.1F * static_cast<float>(n), 0.5F);
  for (int i = 0; i < 60; ++i) table.update(kFrameSeconds);
  AllocationCount total;
  std::uint64_t frames = 0;
  for (auto _ : state) {
    CountAllocations count;
    table.update(kFrameSeconds);
    total += count.read();
    ++frames;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(total.allocations) / static_cast<double>(frames);
}
BENCHMARK(BM_VirtualTableFrame)->Unit(benchmark::kMicrosecond);

// The scripted tracker's frame, as mesarion-tuio plays it: the frame's events
// applied (nine markers moved), the bundle made and sent.
void BM_ScriptedTrackerFrame(benchmark::State& state) {
  std::string text;
  constexpr int kFramesInScript = 600;
  for (int f = 0; f < kFramesInScript; ++f) {
    for (int m = 1; m <= kFigures; ++m) {
      text += "at " + std::to_string(f / 60.0) + " move " + std::to_string(m) + " " +
              std::to_string(MovingMarkers::x(m, f)) + " " + std::to_string(MovingMarkers::y(m, f)) + "\n";
    }
  }
  const tools::ParsedScript script = tools::parseTrackerScript(text);
  if (!script.ok()) {
    state.SkipWithError("the script does not parse");
    return;
  }
  Sink sink;
  osc::OSCSender sender("127.0.0.1", sink.port());
  tuio::TuioTracker tracker("mesarion-tuio");
  std::size_t next = 0;
  AllocationCount total;
  std::uint64_t frames = 0;
  for (auto _ : state) {
    CountAllocations count;
    if (next >= script.events.size()) next = 0;
    for (int m = 0; m < kFigures && next < script.events.size(); ++m, ++next) {
      const tools::TrackerEvent& e = script.events[next];
      tracker.move(e.marker, e.x, e.y);
    }
    sender.Send(tracker.nextFrame());
    total += count.read();
    ++frames;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(total.allocations) / static_cast<double>(frames);
}
BENCHMARK(BM_ScriptedTrackerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mesarion::bench

BENCHMARK_MAIN();
