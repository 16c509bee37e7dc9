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
#include "tracking/FiducialController.h"
#include "osc/OSCBundle.h"
#include "osc/OSCMessage.h"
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
SentCounts flood(const FloodMix& mix, osc::OSCSender& sender, const std::atomic<bool>& stop, bool validOnly) {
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
// It sends from the flood's own socket: a tracker that came back on another one would be
// another sender, whose marker 5 the game sees only once the flood's has gone silent.
std::string trackingCheck(Game& game, tuio::TuioTracker& tracker, osc::OSCSender& sender, double& handledMs) {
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
  if (!near(game.figure(5).worldPosition(), expectedWorld(x, y))) {
    const engine::Vec3 at = game.figure(5).worldPosition();
    const auto marker = game.manager().GetMarker(5);
    char where[200];
    std::snprintf(where, sizeof where, " (at %.1f, %.1f; marker %s at %.3f, %.3f)", at.x, at.y,
                  marker ? "seen" : "not seen", marker ? marker->getX() : 0.0F, marker ? marker->getY() : 0.0F);
    return std::string("figure 5 did not follow its marker") + where;
  }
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
  // A vanished marker is held a moment, as for a hand passing over its figure.
  game.ticks(static_cast<int>(tracking::FiducialController::kOcclusionHoldSeconds / kFrameSeconds) + 1);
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
    osc::OSCSender socket("127.0.0.1", port);
    std::thread sender([&] { sent = flood(mix, socket, stop, validOnly); });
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
    const std::string problem = trackingCheck(game, mix.tracker, socket, handledMs);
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
    std::snprintf(
        text, sizeof text,
        "Flood (%s), 10 s on 127.0.0.1:%d:\n"
        "  sent %llu datagrams (%.0f/s): %llu valid frames, %llu garbage, %llu cut short, %llu of %zu "
        "bytes; %llu sends refused\n"
        "  handled by the client %llu (read whole %llu, unreadable %llu); dropped by the kernel %ld; "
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
        static_cast<unsigned long long>(sent.truncated), static_cast<unsigned long long>(sent.oversize), kOversize,
        static_cast<unsigned long long>(sent.failed), static_cast<unsigned long long>(received),
        static_cast<unsigned long long>(received - dropped), static_cast<unsigned long long>(dropped),
        kernelAfter - kernelBefore,
        static_cast<long long>(sent.total()) - static_cast<long long>(received) - (kernelAfter - kernelBefore), frames,
        w.p50, w.p99, w.max, iv.p50, iv.p99, iv.max, quiet.p50, quiet.p99, quiet.max, rssBefore, rssMax, rssAtEnd,
        rssAfter, fdsBefore, fdsAfter, rssEachSecond.c_str(), static_cast<unsigned long long>(lines),
        static_cast<unsigned long long>(bytes), topLines.c_str(),
        problem.empty() ? "marker 5 followed within one frame, and lifted once the hold for a passing "
                          "hand was over"
                        : problem.c_str(),
        handledMs);
    report(text);
    if (!problem.empty()) state.SkipWithError(problem.c_str());
  }
}
BENCHMARK(BM_Flood)->ArgName("variant")->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond);

// Sixteen hostile senders at once, each from a socket of its own: every frame moves
// markers and touch points, cycling through more sessions than any table has, and never
// says which are alive, so each entity that got in stays and moves on (its path grows).
// Then each sends the frame that says none are, and they go. Reports how many entities
// the game held at most, against its cap, and the resident size before, during and after.
constexpr int kHostileSenders = 16;
constexpr int kFreshPerFrame = 10;  // of each profile, in every frame of every sender
constexpr std::int32_t kSessionsASender = 600;

Datagram hostileFrame(std::int32_t frame, std::int32_t& session, bool cursors) {
  const char* profile = cursors ? "/tuio/2Dcur" : "/tuio/2Dobj";
  osc::OSCBundle bundle;
  for (int i = 0; i < kFreshPerFrame; ++i, session = session % kSessionsASender + 1) {
    auto set = std::make_shared<osc::OSCMessage>(profile, std::string("set"));
    set->Append(session);
    if (!cursors) set->Append(1 + session % kFigures);
    const float x = static_cast<float>((session * 37) % 100) / 100.0F;
    const float y = static_cast<float>(frame % 100) / 100.0F;
    const int motion = cursors ? 3 : 6;
    set->Append(x);
    set->Append(y);
    for (int k = 0; k < motion; ++k) set->Append(k == 0 && !cursors ? x * 6.0F : 0.0F);
    bundle.Append(set);
  }
  auto fseq = std::make_shared<osc::OSCMessage>(profile, std::string("fseq"));
  fseq->Append(frame);
  bundle.Append(fseq);
  return bundle.BinaryData();
}

Datagram noneAlive(std::int32_t frame, bool cursors) {
  const char* profile = cursors ? "/tuio/2Dcur" : "/tuio/2Dobj";
  osc::OSCBundle bundle;
  bundle.Append(std::make_shared<osc::OSCMessage>(profile, std::string("alive")));
  auto fseq = std::make_shared<osc::OSCMessage>(profile, std::string("fseq"));
  fseq->Append(frame);
  bundle.Append(fseq);
  return bundle.BinaryData();
}

void BM_FloodFromSixteenSenders(benchmark::State& state) {
  for (auto _ : state) {
    Game game;
    for (int i = 0; i < 180; ++i) game.tick();
    const std::int32_t port = game.port();
    const long rssBefore = residentKiB();
    const auto statsBefore = game.client().getStatistics();

    CapturedStdout console;
    std::atomic<bool> stop{false};
    std::uint64_t sent = 0;
    std::vector<std::unique_ptr<osc::OSCSender>> sockets;
    for (int i = 0; i < kHostileSenders; ++i) sockets.push_back(std::make_unique<osc::OSCSender>("127.0.0.1", port));
    std::vector<std::int32_t> frames(kHostileSenders, 0);
    std::thread sender([&] {
      std::vector<std::int32_t> sessions(kHostileSenders, 1);
      while (!stop.load(std::memory_order_relaxed)) {
        for (int i = 0; i < kHostileSenders; ++i) {
          const std::int32_t frame = ++frames[static_cast<std::size_t>(i)];
          auto& session = sessions[static_cast<std::size_t>(i)];
          sent += sockets[static_cast<std::size_t>(i)]->Send(hostileFrame(frame, session, false)) ? 1 : 0;
          sent += sockets[static_cast<std::size_t>(i)]->Send(hostileFrame(frame, session, true)) ? 1 : 0;
        }
        // Fast, yet slow enough that the socket's queue keeps up.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
    });
    long rssMax = rssBefore;
    std::size_t liveMost = 0;
    std::int32_t markersMost = 0;
    const auto begin = Clock::now();
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrameSeconds));
    auto next = begin;
    for (int f = 0; Clock::now() - begin < kFloodSeconds; ++f) {
      game.tick();
      liveMost = std::max(liveMost, game.client().getStatistics().liveEntities);
      markersMost = std::max(markersMost, game.manager().GetObjectCount() + game.manager().GetCursorCount());
      if (f % 60 == 0) rssMax = std::max(rssMax, residentKiB());
      next += period;
      if (next > Clock::now()) std::this_thread::sleep_until(next);
    }
    stop = true;
    sender.join();
    const long rssAtEnd = residentKiB();
    for (int i = 0; i < kHostileSenders; ++i) {
      const std::int32_t frame = frames[static_cast<std::size_t>(i)] + 1;
      sockets[static_cast<std::size_t>(i)]->Send(noneAlive(frame, false));
      sockets[static_cast<std::size_t>(i)]->Send(noneAlive(frame, true));
    }
    waitForQuiet(game.client());
    for (int i = 0; i < 120; ++i) game.tick();
    const long rssAfter = residentKiB();
    console.restore();
    const auto stats = game.client().getStatistics();
    const std::size_t liveAfter = stats.liveEntities;

    state.counters["rss_before_KiB"] = static_cast<double>(rssBefore);
    state.counters["rss_max_KiB"] = static_cast<double>(rssMax);
    state.counters["rss_after_KiB"] = static_cast<double>(rssAfter);
    state.counters["live_most"] = static_cast<double>(liveMost);

    char text[1024];
    std::snprintf(text, sizeof text,
                  "Sixteen hostile senders, 10 s on 127.0.0.1:%d, each frame %d moving markers and %d touch "
                  "points of %d sessions, never an alive:\n"
                  "  sent %llu datagrams; the client received %llu, refused %llu entities over the limits\n"
                  "  live entities at most %zu (cap %zu, %zu a sender), in the manager at most %d; after the "
                  "senders said none are alive: %zu\n"
                  "  resident size before %ld KiB, highest during %ld KiB, at the end %ld KiB, after they went "
                  "%ld KiB (%+ld KiB)",
                  port, kFreshPerFrame, kFreshPerFrame, kSessionsASender, static_cast<unsigned long long>(sent),
                  static_cast<unsigned long long>(stats.packetsReceived - statsBefore.packetsReceived),
                  static_cast<unsigned long long>(stats.entitiesDropped - statsBefore.entitiesDropped), liveMost,
                  tuio::TuioClient::kMaxLiveEntities, tuio::TuioClient::kMaxEntitiesPerSender, markersMost, liveAfter,
                  rssBefore, rssMax, rssAtEnd, rssAfter, rssAfter - rssBefore);
    report(text);
    if (liveMost > tuio::TuioClient::kMaxLiveEntities) state.SkipWithError("more live entities than the cap");
    if (liveAfter != 0) state.SkipWithError("entities stayed after their senders said none are alive");
  }
}
BENCHMARK(BM_FloodFromSixteenSenders)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace mesarion::bench

BENCHMARK_MAIN();
