// A noisy network on the table's port. The exercise scene runs as the headless
// game runs it (frames paced at 60 Hz, the TUIO manager listening on a port the
// system chose) while one thread sends datagrams to that port on 127.0.0.1 as
// fast as one core can for ten seconds: valid frames of nine moving markers,
// random bytes, frames cut short, and datagrams of the largest UDP size. Reports
// what was sent, handled and dropped (by the client and by the kernel), the frame
// times, the resident size, what the receive thread wrote to the console, and
// whether the game still follows a marker within one frame afterwards.
// The second run draws every frame off-screen, as the game does in a window; the
// third sends valid frames only.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <map>
#include <atomic>
#include <cstring>
#include <random>
#include <sstream>
#include <thread>

#include "BenchSupport.h"
#include "engine/sdl/Renderer.h"
#include "engine/Widgets.h"
#include "osc/OSCSender.h"

namespace mesarion::bench {
namespace {

constexpr auto kFloodSeconds = std::chrono::seconds(10);
// The largest datagram UDP over IPv4 carries.
constexpr std::size_t kOversize = 65507;
constexpr int kValidFrames = 1000;
constexpr int kVariants = 256;

using Datagram = std::vector<std::uint8_t>;

// Kernel drops of the UDP socket bound on 127.0.0.1:port, from /proc/net/udp.
long kernelDrops(std::int32_t port) {
  std::ifstream udp("/proc/net/udp");
  std::string line;
  char wanted[32];
  std::snprintf(wanted, sizeof wanted, "0100007F:%04X", static_cast<unsigned>(port));
  std::getline(udp, line);  // the heading
  while (std::getline(udp, line)) {
    std::istringstream fields(line);
    std::string slot;
    std::string local;
    fields >> slot >> local;
    if (local != wanted) continue;
    std::string field;
    std::string last;
    while (fields >> field) last = field;
    return std::strtol(last.c_str(), nullptr, 10);
  }
  return -1;
}

// The datagrams the sender cycles through, made before the clock starts so the
// sender does nothing but send.
struct FloodMix {
  std::vector<Datagram> valid;
  std::vector<Datagram> garbage;
  std::vector<Datagram> truncated;
  std::vector<Datagram> oversize;
  tuio::TuioTracker tracker{"flood"};

  FloodMix() {
    std::mt19937 random(20260105);
    auto bytes = [&](Datagram& d, std::size_t from, std::size_t to) {
      for (std::size_t i = from; i < to; ++i) d[i] = static_cast<std::uint8_t>(random());
    };
    // The real tracker's frames: the markers keep moving through the flood.
    for (int f = 0; f < kValidFrames; ++f) {
      for (int m = 1; m <= kFigures; ++m) tracker.move(m, MovingMarkers::x(m, f), MovingMarkers::y(m, f));
      valid.push_back(tracker.nextFrame());
    }
    const std::array<std::string, 3> starts = {std::string(), std::string("/tuio/2Dobj\0\0\0\0\0", 12),
                                               std::string("#bundle\0", 8)};
    for (int i = 0; i < kVariants; ++i) {
      // Random bytes, some behind a TUIO address or a bundle header, to reach further in.
      const std::string& start = starts[static_cast<std::size_t>(i) % starts.size()];
      Datagram g(start.size() + 1 + random() % 1400);
      std::memcpy(g.data(), start.data(), start.size());
      bytes(g, start.size(), g.size());
      garbage.push_back(std::move(g));
      // A valid frame cut anywhere.
      const Datagram& whole = valid[static_cast<std::size_t>(i) % valid.size()];
      truncated.emplace_back(whole.begin(), whole.begin() + static_cast<long>(1 + random() % (whole.size() - 1)));
    }
    // The largest datagrams: random bytes, and a well-formed message of thousands of
    // floats that the decoder must read to the end before the client rejects it.
    Datagram noise(kOversize);
    bytes(noise, 0, noise.size());
    oversize.push_back(noise);
    oversize.push_back(hugeMessage());
  }

  static Datagram hugeMessage() {
    // "/tuio/2Dobj" ",s" + n floats, "set", n floats: 12 + tags + 4 + 4n bytes.
    std::size_t n = 0;
    auto size = [](std::size_t floats) { return 12 + 4 * ((2 + floats) / 4 + 1) + 4 + 4 * floats; };
    while (size(n + 1) <= kOversize) ++n;
    Datagram d;
    auto put = [&](const std::string& s) {
      d.insert(d.end(), s.begin(), s.end());
      d.push_back(0);
      while (d.size() % 4 != 0) d.push_back(0);
    };
    put("/tuio/2Dobj");
    put(",s" + std::string(n, 'f'));
    put("set");
    for (std::size_t i = 0; i < n; ++i) {
      const std::array<std::uint8_t, 4> half{0x3F, 0x00, 0x00, 0x00};
      d.insert(d.end(), half.begin(), half.end());
    }
    return d;
  }
};

struct SentCounts {
  std::uint64_t valid = 0;
  std::uint64_t garbage = 0;
  std::uint64_t truncated = 0;
  std::uint64_t oversize = 0;
  std::uint64_t failed = 0;
  std::uint64_t total() const { return valid + garbage + truncated + oversize; }
};

// Sixteen datagrams a round: 8 valid frames, 4 garbage, 3 cut short, 1 of the largest size.
SentCounts flood(const FloodMix& mix, std::int32_t port, const std::atomic<bool>& stop, bool validOnly) {
  osc::OSCSender sender("127.0.0.1", port);
  SentCounts sent;
  std::size_t v = 0;
  std::size_t g = 0;
  std::size_t t = 0;
  std::size_t o = 0;
  auto send = [&](const Datagram& d, std::uint64_t& count) {
    if (sender.Send(d)) {
      ++count;
    } else {
      ++sent.failed;
    }
  };
  while (!stop.load(std::memory_order_relaxed)) {
    for (int i = 0; i < 8; ++i) send(mix.valid[v++ % mix.valid.size()], sent.valid);
    if (validOnly) continue;
    for (int i = 0; i < 4; ++i) send(mix.garbage[g++ % mix.garbage.size()], sent.garbage);
    for (int i = 0; i < 3; ++i) send(mix.truncated[t++ % mix.truncated.size()], sent.truncated);
    send(mix.oversize[o++ % mix.oversize.size()], sent.oversize);
  }
  return sent;
}

// Standard output sent to a file while it lives: the receive thread writes a line
// there for each datagram it cannot use.
class CapturedStdout {
 public:
  CapturedStdout() {
    std::fflush(stdout);
    saved_ = dup(1);
    const int file = open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(file, 1);
    close(file);
  }
  ~CapturedStdout() { restore(); }
  CapturedStdout(const CapturedStdout&) = delete;
  CapturedStdout& operator=(const CapturedStdout&) = delete;

  void restore() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
    saved_ = -1;
  }
  // Lines and bytes written, and the most frequent lines.
  std::string summary(std::uint64_t& lines, std::uint64_t& bytes) const {
    std::ifstream in(file_);
    std::map<std::string, std::uint64_t> kinds;
    std::string line;
    lines = 0;
    bytes = 0;
    while (std::getline(in, line)) {
      ++lines;
      bytes += line.size() + 1;
      // Lines differ in their numbers; keep the words.
      std::string kind;
      for (const char c : line) kind += (c >= '0' && c <= '9') ? '#' : c;
      ++kinds[kind.substr(0, 80)];
    }
    std::vector<std::pair<std::uint64_t, std::string>> top;
    for (const auto& [k, n] : kinds) top.emplace_back(n, k);
    std::sort(top.rbegin(), top.rend());
    std::string out;
    for (std::size_t i = 0; i < top.size() && i < 5; ++i) {
      out += "    " + std::to_string(top[i].first) + " x \"" + top[i].second + "\"\n";
    }
    return out;
  }

 private:
  TempFolder folder_;
  std::filesystem::path file_ = folder_.path() / "stdout.txt";
  int saved_ = -1;
};

// Waits until the client has handled everything queued: its counters stand still.
void waitForQuiet(tuio::TuioClient& client) {
  auto last = client.getStatistics();
  for (int still = 0, rounds = 0; still < 5 && rounds < 200; ++rounds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto now = client.getStatistics();
    still = (now.packetsReceived == last.packetsReceived && now.packetsDropped == last.packetsDropped) ? still + 1 : 0;
    last = now;
  }
}

// After the flood the real tracker goes on: marker 5 moves to a new place, then
// is lifted. Each time, the first frame after the datagram has been handled must
// show it, and the other figures must still be where their markers are.
std::string trackingCheck(Game& game, tuio::TuioTracker& tracker, double& handledMs) {
  osc::OSCSender sender("127.0.0.1", game.port());
  // The frame is handled once the receive thread has moved on to the empty
  // datagram sent behind it (the frame number is noted before the markers move).
  auto sendAndWait = [&](const Datagram& d) {
    const auto droppedBefore = game.client().getStatistics().packetsDropped;
    const auto start = Clock::now();
    sender.Send(d);
    sender.Send({});
    while (game.client().getStatistics().packetsDropped == droppedBefore) {
      if (Clock::now() - start > std::chrono::seconds(2)) return false;
      std::this_thread::yield();
    }
    handledMs = std::max(handledMs, millisecondsBetween(start, Clock::now()));
    return game.client().getStatistics().lastAcceptedFrame == tracker.frame();
  };
  const float x = 0.25F;
  const float y = 0.5F;
  tracker.move(5, x, y);
  if (!sendAndWait(tracker.nextFrame())) return "the moving frame was not handled within 2 s, or not accepted";
  game.tick();
  if (!near(game.figure(5).worldPosition(), expectedWorld(x, y))) return "figure 5 did not follow its marker";
  for (const auto& m : tracker.markers()) {
    if (m.symbol != 5 && !near(game.figure(m.symbol).worldPosition(), expectedWorld(m.x, m.y))) {
      const engine::Vec3 at = game.figure(m.symbol).worldPosition();
      const engine::Vec3 want = expectedWorld(m.x, m.y);
      char where[160];
      std::snprintf(where, sizeof where, " (at %.1f, %.1f instead of %.1f, %.1f)", at.x, at.y, want.x, want.y);
      return "figure " + std::to_string(m.symbol) + " is not where its marker is" + where;
    }
  }
  tracker.lift(5);
  if (!sendAndWait(tracker.nextFrame())) return "the lifting frame was not handled within 2 s, or not accepted";
  game.tick();
  const auto* image = game.figure(5).getComponent<engine::Image>();
  if (image == nullptr || image->enabled()) return "figure 5 stayed visible after its marker was lifted";
  return {};
}

void BM_Flood(benchmark::State& state) {
  // 0: headless; 1: every frame drawn off-screen; 2: headless, valid frames only
  // (what the receive thread keeps up with when it has nothing to complain about).
  const bool draw = state.range(0) == 1;
  const bool validOnly = state.range(0) == 2;
  for (auto _ : state) {
    FloodMix mix;
    Game game;
    std::unique_ptr<engine::Renderer> renderer;
    if (draw) renderer = std::make_unique<engine::Renderer>(MESARION_BUILD_ASSETS, engine::Renderer::Options{});
    auto frame = [&] {
      game.tick();
      if (renderer) {
        renderer->drawScene(*game.engine().scene());
        renderer->present();
      }
    };
    for (int i = 0; i < 180; ++i) frame();
    const std::int32_t port = game.port();
    const long rssBefore = residentKiB();
    const long fdsBefore = openFds();
    const long kernelBefore = kernelDrops(port);
    const auto statsBefore = game.client().getStatistics();

    // The game's own loop: a frame, then sleep until the next one is due.
    long rssMax = rssBefore;
    std::string rssEachSecond;
    int frames = 0;
    auto paced = [&](Clock::duration length, std::vector<double>& work, std::vector<double>& intervals) {
      const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrameSeconds));
      const auto begin = Clock::now();
      auto next = begin;
      auto lastStart = begin;
      frames = 0;
      while (Clock::now() - begin < length) {
        const auto start = Clock::now();
        if (frames > 0) intervals.push_back(millisecondsBetween(lastStart, start));
        lastStart = start;
        frame();
        work.push_back(millisecondsBetween(start, Clock::now()));
        if (++frames % 60 == 0) {
          const long rss = residentKiB();
          rssMax = std::max(rssMax, rss);
          rssEachSecond += ' ';
          rssEachSecond += std::to_string(rss);
        }
        next += period;
        if (next > Clock::now()) std::this_thread::sleep_until(next);
      }
    };
    // The same loop with the port quiet, to compare.
    std::vector<double> quietWork;
    std::vector<double> quietIntervals;
    paced(std::chrono::seconds(3), quietWork, quietIntervals);
    rssMax = rssBefore;
    rssEachSecond.clear();

    CapturedStdout console;
    std::atomic<bool> stop{false};
    SentCounts sent;
    std::thread sender([&] { sent = flood(mix, port, stop, validOnly); });
    std::vector<double> work;
    std::vector<double> intervals;
    paced(kFloodSeconds, work, intervals);
    stop = true;
    sender.join();
    const long rssAtEnd = residentKiB();
    waitForQuiet(game.client());
    const auto stats = game.client().getStatistics();
    const long kernelAfter = kernelDrops(port);
    for (int i = 0; i < 120; ++i) frame();
    const long rssAfter = residentKiB();

    double handledMs = 0;
    const std::string problem = trackingCheck(game, mix.tracker, handledMs);
    console.restore();
    const long fdsAfter = openFds();

    std::uint64_t lines = 0;
    std::uint64_t bytes = 0;
    const std::string topLines = console.summary(lines, bytes);
    const Percentiles w = percentiles(work);
    const Percentiles iv = percentiles(intervals);
    const Percentiles quiet = percentiles(quietWork);
    const auto received = stats.packetsReceived - statsBefore.packetsReceived;
    const auto dropped = stats.packetsDropped - statsBefore.packetsDropped;

    state.counters["sent"] = static_cast<double>(sent.total());
    state.counters["received"] = static_cast<double>(received);
    state.counters["client_dropped"] = static_cast<double>(dropped);
    state.counters["kernel_dropped"] = static_cast<double>(kernelAfter - kernelBefore);
    state.counters["frame_p50_ms"] = w.p50;
    state.counters["frame_p99_ms"] = w.p99;
    state.counters["frame_max_ms"] = w.max;
    state.counters["rss_before_KiB"] = static_cast<double>(rssBefore);
    state.counters["rss_after_KiB"] = static_cast<double>(rssAfter);
    state.counters["tracks_after"] = problem.empty() ? 1 : 0;

    char text[2048];
    std::snprintf(text, sizeof text,
                  "Flood (%s), 10 s on 127.0.0.1:%d:\n"
                  "  sent %llu datagrams (%.0f/s): %llu valid frames, %llu garbage, %llu cut short, %llu of %zu "
                  "bytes; %llu sends refused\n"
                  "  handled by the client %llu (decoded %llu, undecodable %llu); dropped by the kernel %ld; "
                  "unaccounted %lld\n"
                  "  frames %d; frame time p50 %.3f ms, p99 %.3f ms, max %.3f ms; frame interval p50 %.3f ms, "
                  "p99 %.3f ms, max %.3f ms\n"
                  "  (port quiet, 3 s before: frame time p50 %.3f ms, p99 %.3f ms, max %.3f ms)\n"
                  "  resident size before %ld KiB, highest during %ld KiB, at the end %ld KiB, 2 s later %ld KiB; "
                  "open fds %ld -> %ld\n"
                  "  resident size each second of the flood (KiB):%s\n"
                  "  console: %llu lines, %llu bytes from the receive thread; most frequent:\n%s"
                  "  afterwards: %s (handled within %.3f ms of sending)",
                  draw ? "frames drawn off-screen" : (validOnly ? "headless, valid frames only" : "headless"), port,
                  static_cast<unsigned long long>(sent.total()), static_cast<double>(sent.total()) / 10.0,
                  static_cast<unsigned long long>(sent.valid), static_cast<unsigned long long>(sent.garbage),
                  static_cast<unsigned long long>(sent.truncated), static_cast<unsigned long long>(sent.oversize),
                  kOversize, static_cast<unsigned long long>(sent.failed),
                  static_cast<unsigned long long>(received + dropped), static_cast<unsigned long long>(received),
                  static_cast<unsigned long long>(dropped), kernelAfter - kernelBefore,
                  static_cast<long long>(sent.total()) - static_cast<long long>(received + dropped) -
                      (kernelAfter - kernelBefore),
                  frames, w.p50, w.p99, w.max, iv.p50, iv.p99, iv.max, quiet.p50, quiet.p99, quiet.max, rssBefore, rssMax, rssAtEnd, rssAfter,
                  fdsBefore, fdsAfter, rssEachSecond.c_str(), static_cast<unsigned long long>(lines),
                  static_cast<unsigned long long>(bytes), topLines.c_str(),
                  problem.empty() ? "marker 5 followed and lifted within one frame each" : problem.c_str(),
                  handledMs);
    report(text);
    if (!problem.empty()) state.SkipWithError(problem.c_str());
  }
}
BENCHMARK(BM_Flood)->ArgName("variant")->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace mesarion::bench

BENCHMARK_MAIN();
