// From a tracker's datagram leaving to the figure having moved in the game: a
// TuioTracker and an OSCSender, as the scripted tracker uses them, send a moving
// marker to the port of the TUIO manager in this process, where the exercise
// scene runs. Two ways of ticking: as fast as possible (the game's own share of
// the delay), and at 60 Hz with each datagram sent at a random moment of the
// frame (what a player meets, the wait for the next frame included). Beside
// them, the bare one-way latency of a datagram of the same size on loopback.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <random>
#include <thread>

#include "BenchSupport.h"
#include "osc/OSCSender.h"

namespace mesarion::bench {
namespace {

constexpr int kSamples = 2000;
constexpr int kPacedSamples = 1200;
constexpr int kMarker = 4;
constexpr auto kGiveUp = std::chrono::seconds(1);

// The marker's place for sample i: always a different x from the one before.
float sampleX(int i) { return 0.2F + 0.6F * static_cast<float>((i * 37) % 100) / 100.0F; }
constexpr float kY = 0.1F;

void reportLatency(benchmark::State& state, const std::string& what, const std::vector<double>& ms, int lost) {
  const Percentiles p = percentiles(ms);
  char text[256];
  std::snprintf(text, sizeof text, "%s: median %.3f ms, p99 %.3f ms, max %.3f ms over %zu frames (%d not seen)",
                what.c_str(), p.p50, p.p99, p.max, p.count, lost);
  report(text);
  state.counters["median_ms"] = p.p50;
  state.counters["p99_ms"] = p.p99;
  state.counters["samples"] = static_cast<double>(p.count);
}

// The engine ticks back to back; each sample waits until the figure stands where
// the datagram put the marker. Also when the manager first held the new place.
void BM_TrackerToFigure_FastTicks(benchmark::State& state) {
  for (auto _ : state) {
    Game game;
    game.ticks(180);
    osc::OSCSender sender("127.0.0.1", game.port());
    tuio::TuioTracker tracker("latency");
    std::vector<double> toFigure;
    std::vector<double> toManager;
    int lost = 0;
    for (int i = 0; i < kSamples; ++i) {
      const float x = sampleX(i);
      tracker.move(kMarker, x, kY);
      const auto datagram = tracker.nextFrame();
      const engine::Vec3 want = expectedWorld(x, kY);
      const auto sent = Clock::now();
      sender.Send(datagram);
      bool managerHasIt = false;
      while (true) {
        if (!managerHasIt) {
          float seenX = -1;
          game.manager().ReadMarker(kMarker, [&](const tuio::TuioObject& m) { seenX = m.getX(); });
          if (seenX == x) {
            managerHasIt = true;
            toManager.push_back(millisecondsBetween(sent, Clock::now()));
          }
        }
        game.tick();
        if (near(game.figure(kMarker).worldPosition(), want)) {
          toFigure.push_back(millisecondsBetween(sent, Clock::now()));
          break;
        }
        if (Clock::now() - sent > kGiveUp) {
          ++lost;
          break;
        }
      }
    }
    reportLatency(state, "Tracker datagram to figure moved, engine ticking as fast as possible", toFigure, lost);
    const Percentiles m = percentiles(toManager);
    char text[160];
    std::snprintf(text, sizeof text, "  of which datagram to the manager holding it: median %.3f ms, p99 %.3f ms",
                  m.p50, m.p99);
    report(text);
  }
}
BENCHMARK(BM_TrackerToFigure_FastTicks)->Iterations(1)->Unit(benchmark::kMillisecond);

// The game's loop at 60 Hz; a tracker thread sends each frame at a random moment
// and waits until the game has shown it before sending the next.
void BM_TrackerToFigure_60Hz(benchmark::State& state) {
  for (auto _ : state) {
    Game game;
    game.ticks(180);
    std::atomic<int> sentSample{-1};
    std::atomic<int> seenSample{-1};
    std::atomic<Clock::rep> sentAt{0};
    std::atomic<bool> stop{false};
    std::thread trackerThread([&] {
      osc::OSCSender sender("127.0.0.1", game.port());
      tuio::TuioTracker tracker("latency");
      std::mt19937 random(7);
      std::uniform_int_distribution<int> phase(0, 16666);
      for (int i = 0; i < kPacedSamples && !stop; ++i) {
        while (seenSample.load() != i - 1 && !stop) std::this_thread::sleep_for(std::chrono::microseconds(50));
        std::this_thread::sleep_for(std::chrono::microseconds(phase(random)));
        tracker.move(kMarker, sampleX(i), kY);
        const auto datagram = tracker.nextFrame();
        sentAt.store(Clock::now().time_since_epoch().count());
        sentSample.store(i);
        sender.Send(datagram);
      }
    });
    std::vector<double> latency;
    int lost = 0;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrameSeconds));
    auto next = Clock::now();
    auto waitingSince = Clock::now();
    while (seenSample.load() < kPacedSamples - 1) {
      game.tick();
      const int i = sentSample.load();
      if (i > seenSample.load()) {
        const auto now = Clock::now();
        if (near(game.figure(kMarker).worldPosition(), expectedWorld(sampleX(i), kY))) {
          const Clock::time_point sent{Clock::duration{sentAt.load()}};
          latency.push_back(millisecondsBetween(sent, now));
          seenSample.store(i);
          waitingSince = now;
        } else if (now - waitingSince > kGiveUp) {
          ++lost;
          seenSample.store(i);
          waitingSince = now;
        }
      } else {
        waitingSince = Clock::now();
      }
      next += period;
      if (next > Clock::now()) std::this_thread::sleep_until(next);
    }
    stop = true;
    trackerThread.join();
    reportLatency(state, "Tracker datagram to figure moved, engine at 60 Hz", latency, lost);
  }
}
BENCHMARK(BM_TrackerToFigure_60Hz)->Iterations(1)->Unit(benchmark::kMillisecond);

// A datagram of a TUIO frame's size, sent on 127.0.0.1 to a thread waiting in recv.
void BM_LoopbackOneWay(benchmark::State& state) {
  for (auto _ : state) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
      state.SkipWithError("cannot open a UDP socket on 127.0.0.1");
      return;
    }
    tuio::TuioTracker tracker("latency");
    tracker.move(kMarker, 0.5F, kY);
    const auto datagram = tracker.nextFrame();
    std::atomic<Clock::rep> sentAt{0};
    std::atomic<int> received{0};
    std::vector<double> latency;
    latency.reserve(kSamples);
    std::thread receiver([&] {
      std::vector<std::uint8_t> buffer(65536);
      for (int i = 0; i < kSamples; ++i) {
        if (recv(fd, buffer.data(), buffer.size(), 0) < 0) break;
        const auto now = Clock::now();
        latency.push_back(millisecondsBetween(Clock::time_point{Clock::duration{sentAt.load()}}, now));
        received.store(i + 1);
      }
    });
    osc::OSCSender sender("127.0.0.1", ntohs(at.sin_port));
    for (int i = 0; i < kSamples; ++i) {
      // One at a time: the next leaves once the receiver has taken this one.
      while (received.load() != i) std::this_thread::yield();
      sentAt.store(Clock::now().time_since_epoch().count());
      sender.Send(datagram);
    }
    receiver.join();
    close(fd);
    reportLatency(state, "Bare loopback one-way, " + std::to_string(datagram.size()) + "-byte datagram", latency, 0);
  }
}
BENCHMARK(BM_LoopbackOneWay)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mesarion::bench

BENCHMARK_MAIN();
